// Entity searches, masters, visibility and the view cone.
#include "util_fixture.h"

namespace {

// A master whose answer the test sets.
class CTestMaster : public CBaseEntity {
 public:
  // This capability bit is what makes the entity count as a master; the "plain" entity in the
  // masters test lacks it and is passed over.
  int ObjectCaps() override { return CBaseEntity::ObjectCaps() | FCAP_MASTER; }
  int IsTriggered(CBaseEntity *activator) override { return m_answer; }
  int m_answer;
};

class UtilSearchTest : public UtilTest {
 protected:
  // The base is constructed before any member of this class, so the configuration comes from a
  // static function that needs no object.
  UtilSearchTest() : UtilTest(TwoClients()) {}
  static vt::host::HostConfig TwoClients() {
    vt::host::HostConfig config;
    // Edict 0 is the world and slots 1 and 2 belong to the clients, so the first entity a test
    // creates gets index 3.
    config.max_clients = 2;
    config.max_entities = 64;
    return config;
  }
  // Places the box itself, so overlap limits are exact.
  void SetBox(CBaseEntity *entity, const Vector &absmin, const Vector &absmax) {
    // Writing the bounds directly leaves the origin alone, so a test can make the two disagree.
    // Call it after Spawn, which sets size and origin itself.
    entity->pev->absmin = absmin;
    entity->pev->absmax = absmax;
  }
};

TEST_F(UtilSearchTest, StringSearchesWalkOnAndNeverAnswerTheWorld) {
  CBaseEntity *a = Spawn("light", {0, 0, 0});
  CBaseEntity *b = Spawn("light", {0, 0, 0});
  Name(b, "lamp");
  // A null start searches from the beginning; passing the last match carries on after it, so a
  // loop ends when null comes back.
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "light"), a);
  EXPECT_EQ(UTIL_FindEntityByClassname(a, "light"), b);
  EXPECT_EQ(UTIL_FindEntityByClassname(b, "light"), nullptr);
  EXPECT_EQ(UTIL_FindEntityByTargetname(nullptr, "lamp"), b);
  EXPECT_EQ(UTIL_FindEntityByString(nullptr, "targetname", "none"), nullptr);
  // The engine answers every unnamed entity for an empty name; it names none.
  ASSERT_EQ(g_engfuncs.find_entity_by_string(nullptr, "targetname", ""), a->edict());
  EXPECT_EQ(UTIL_FindEntityByTargetname(nullptr, ""), nullptr);
  EXPECT_EQ(UTIL_FindEntityByTargetname(a, ""), nullptr);
  // The world is never a match, however its fields read.
  host.edict(0)->v.classname = host.allocString("light");
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "light"), a);
  // An engine that ends its search with the world: that answer ends the search.
  const auto search = g_engfuncs.find_entity_by_string;
  // The table holds plain function pointers, so the lambda may capture nothing and has to reach
  // the world edict through the global table.
  g_engfuncs.find_entity_by_string = [](edict_t *, const char *, const char *) { return g_engfuncs.edict_of_index(0); };
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "light"), nullptr);
  EXPECT_EQ(UTIL_FindEntityByClassname(a, "light"), nullptr);
  // The table is shared, so the real search goes back in. The checks above are EXPECTs, which do
  // not leave the test early, so this line is reached even when one fails.
  g_engfuncs.find_entity_by_string = search;

  EXPECT_EQ(UTIL_FindEntityInSphere(nullptr, {100, 0, 0}, 50), nullptr);
  // The distance is measured to the box, not the origin: the origin is 20 away, beyond the radius
  // of 15, but the top of the box at z = 8 is 12 away.
  EXPECT_EQ(UTIL_FindEntityInSphere(nullptr, {0, 0, 20}, 15), a);
  EXPECT_EQ(UTIL_FindEntityInSphere(a, {0, 0, 20}, 15), b);
}

TEST_F(UtilSearchTest, GenericSearchPrefersANameThenTheNearestClass) {
  CBaseEntity *far_named = Spawn("info_target", {900, 0, 0});
  Name(far_named, "spot");
  CBaseEntity *near_class = Spawn("spot", {10, 0, 0});
  // The name wins at a distance of 900 although an entity with the matching class stands 10 away.
  EXPECT_EQ(UTIL_FindEntityGeneric("spot", {0, 0, 0}, 4096), far_named);

  // The nearest is created second of three, so taking the first or the last match would give the
  // wrong entity.
  CBaseEntity *further = Spawn("pad", {30, 0, 0});
  CBaseEntity *nearer = Spawn("pad", {20, 0, 0});
  CBaseEntity *furthest = Spawn("pad", {40, 0, 0});
  (void)near_class, (void)further, (void)furthest;
  EXPECT_EQ(UTIL_FindEntityGeneric("pad", {0, 0, 0}, 100), nearer);
  // Here the origin counts, not the box: the near face is 12 away, but the origin is exactly 20
  // away and a tie does not match.
  EXPECT_EQ(UTIL_FindEntityGeneric("pad", {0, 0, 0}, 20), nullptr);  // strictly inside the radius
  EXPECT_EQ(UTIL_FindEntityGeneric("none", {0, 0, 0}, 100), nullptr);
}

TEST_F(UtilSearchTest, PlayersByIndex) {
  edict_t *slot = host.edict(1);
  // Client slots are not handed out by Spawn, so the test marks the slot in use and gives it a
  // game object by hand; slot 2, left free, yields null.
  slot->free = 0;
  CBaseEntity *player = GetClassPtr(reinterpret_cast<CBaseEntity *>(&slot->v));
  EXPECT_EQ(UTIL_PlayerByIndex(1), player);
  EXPECT_EQ(UTIL_PlayerByIndex(2), nullptr);  // free slot
  EXPECT_EQ(UTIL_PlayerByIndex(0), nullptr);
  EXPECT_EQ(UTIL_PlayerByIndex(3), nullptr);  // beyond max_clients, though in use
  Spawn("thing", {0, 0, 0});
  EXPECT_EQ(host.indexOf(UTIL_FindEntityByClassname(nullptr, "thing")->edict()), 3);
  EXPECT_EQ(UTIL_PlayerByIndex(-1), nullptr);
}

TEST_F(UtilSearchTest, EntitiesInBoxCountTouchingFlagsAndLimit) {
  CBaseEntity *touching = Spawn("a", {0, 0, 0});
  // The smallest x of this box equals the largest x of the search box, 10, and shared faces count
  // as overlap. The box starting at 10.01 just misses.
  SetBox(touching, {10, 0, 0}, {20, 5, 5});
  CBaseEntity *flagged = Spawn("b", {0, 0, 0});
  SetBox(flagged, {-5, -5, -5}, {5, 5, 5});
  flagged->pev->flags = FL_MONSTER;
  CBaseEntity *outside = Spawn("c", {0, 0, 0});
  SetBox(outside, {10.01f, 0, 0}, {20, 5, 5});
  edict_t *bare = host.createEntity();  // in use, no game object
  bare->free = 0;
  bare->v.absmin = Vector(-1, -1, -1);
  bare->v.absmax = Vector(1, 1, 1);
  CBaseEntity *removed = Spawn("d", {0, 0, 0});
  SetBox(removed, {-1, -1, -1}, {1, 1, 1});
  host.freeEntity(removed->edict());

  CBaseEntity *list[8] = {};
  // Five boxes are set up and two are listed, in creation order: one lies outside, one has no game
  // object and one has been freed. A mask of 0 means no flag filter.
  EXPECT_EQ(UTIL_EntitiesInBox(list, 8, {-10, -10, -10}, {10, 10, 10}, 0), 2);
  EXPECT_EQ(list[0], touching);
  EXPECT_EQ(list[1], flagged);
  // One shared bit is enough: the entity is a monster but not a client.
  EXPECT_EQ(UTIL_EntitiesInBox(list, 8, {-10, -10, -10}, {10, 10, 10}, FL_MONSTER | FL_CLIENT), 1);
  EXPECT_EQ(list[0], flagged);
  // The search stops when the list is full, so the count is at most the limit, even though two
  // entities match.
  EXPECT_EQ(UTIL_EntitiesInBox(list, 1, {-10, -10, -10}, {10, 10, 10}, 0), 1);
  EXPECT_EQ(UTIL_EntitiesInBox(list, 0, {-10, -10, -10}, {10, 10, 10}, 0), 0);
}

TEST_F(UtilSearchTest, MonstersInSphereTestsEachAxisInTurn) {
  struct Case {
    Vector origin;
    // The box is built from 10 below to 10 above this height, so its middle is exactly this value
    // whatever the origin's z is.
    float box_mid_z;
    int flags;
    bool kept;
  } cases[] = {
      {{100, 0, 0}, 0, FL_MONSTER, true},      // on the sphere counts
      {{100.5f, 0, 0}, 0, FL_MONSTER, false},
      {{60, 80, 0}, 0, FL_CLIENT, true},
      {{60, 81, 0}, 0, FL_CLIENT, false},
      {{0, 0, 500}, 60, FL_MONSTER, true},     // height from the middle of the box, not the origin
      {{0, 0, 0}, 101, FL_MONSTER, false},
      {{0, 0, 0}, 0, 0, false},                // neither client nor monster
  };
  std::vector<CBaseEntity *> expected;
  for (const Case &c : cases) {
    CBaseEntity *entity = Spawn("m", {0, 0, 0});
    entity->pev->origin = c.origin;
    SetBox(entity, {c.origin.x - 1, c.origin.y - 1, c.box_mid_z - 10}, {c.origin.x + 1, c.origin.y + 1, c.box_mid_z + 10});
    entity->pev->flags = c.flags;
    if (c.kept) expected.push_back(entity);
  }
  CBaseEntity *list[16] = {};
  const int count = UTIL_MonstersInSphere(list, 16, {0, 0, 0}, 100);
  // Comparing whole vectors checks the count, the members and their order together.
  EXPECT_EQ(std::vector<CBaseEntity *>(list, list + count), expected);
}

TEST_F(UtilSearchTest, ValidEntities) {
  CBaseEntity *entity = Spawn("x", {0, 0, 0});
  EXPECT_TRUE(UTIL_IsValidEntity(entity->edict()));
  EXPECT_FALSE(UTIL_IsValidEntity(nullptr));
  EXPECT_FALSE(UTIL_IsValidEntity(host.edict(10)));  // free
  // The edict is still in use at this point; being marked for removal is enough to make it
  // invalid.
  entity->pev->flags |= FL_KILLME;
  EXPECT_FALSE(UTIL_IsValidEntity(entity->edict()));
}

TEST_F(UtilSearchTest, MastersDecideOrLetThrough) {
  // No master name means nothing can hold the entity back, and no alert is printed.
  EXPECT_TRUE(UTIL_IsMasterTriggered(0, nullptr));
  EXPECT_TRUE(host.alerts().empty());

  edict_t *e = host.createEntity();
  // Creating the object as CTestMaster puts its overrides behind the edict, so the lookup by name
  // reaches m_answer.
  CTestMaster *master = GetClassPtr(reinterpret_cast<CTestMaster *>(&e->v));
  master->pev->targetname = host.allocString("gate");
  master->m_answer = 0;
  EXPECT_FALSE(UTIL_IsMasterTriggered(host.allocString("gate"), nullptr));
  master->m_answer = 1;
  EXPECT_TRUE(UTIL_IsMasterTriggered(host.allocString("gate"), nullptr));
  EXPECT_TRUE(host.alerts().empty());

  Name(Spawn("plain", {0, 0, 0}), "notmaster");
  // One name finds an entity that is no master, the other finds nothing. Both let the caller
  // through with the same console message.
  const string_t names[] = {host.allocString("notmaster"), host.allocString("missing")};
  for (string_t name : names) {
    // Without this the second round would find two alerts and fail the size check.
    host.clearAlerts();
    EXPECT_TRUE(UTIL_IsMasterTriggered(name, nullptr));
    ASSERT_EQ(host.alerts().size(), 1u);
    EXPECT_EQ(host.alerts()[0].level, at_console);
    EXPECT_EQ(host.alerts()[0].text, "Master was null or not a master!\n");
  }
}

TEST_F(UtilSearchTest, VisibilityThroughWallsGlassAndWater) {
  CBaseEntity *looker = Spawn("looker", {0, 0, 0});
  // Sight runs from eye to eye, here level at z = 20, straight through the monster's box and the
  // glass.
  looker->pev->view_ofs = Vector(0, 0, 20);
  CBaseEntity *target = Spawn("target", {300, 0, 0});
  target->pev->view_ofs = Vector(0, 0, 20);
  Spawn("monster", {150, 0, 20});  // monsters never block sight
  CBaseEntity *glass = Spawn("glass", {100, 0, 0}, {-2, -64, -64}, {2, 64, 64}, SOLID_BSP);
  glass->pev->rendermode = 2;
  EXPECT_TRUE(looker->FVisible(target));
  EXPECT_TRUE(looker->FVisible(Vector(300, 0, 0)));
  // The cast chooses the entity overload over the one that takes a point.
  EXPECT_FALSE(looker->FVisible(static_cast<CBaseEntity *>(nullptr)));

  // The rule is not symmetric. A looker below level 3 cannot see a target at 3, even from level 2,
  // while a looker at 3 loses sight of a target at 0 but still sees one at 1.
  const struct {
    int mine, theirs;
    bool visible;
  } water[] = {{0, 3, false}, {2, 3, false}, {3, 0, false}, {3, 3, true}, {3, 1, true}, {0, 2, true}};
  for (const auto &w : water) {
    looker->pev->waterlevel = w.mine;
    target->pev->waterlevel = w.theirs;
    EXPECT_EQ(looker->FVisible(target) != 0, w.visible) << w.mine << " " << w.theirs;
  }
  // Back to dry land, so that the checks below can fail for their own reason alone.
  looker->pev->waterlevel = target->pev->waterlevel = 0;

  target->pev->flags |= FL_NOTARGET;
  EXPECT_FALSE(looker->FVisible(target));
  target->pev->flags = 0;

  Wall({200, -100, -100}, {210, 100, 100});
  EXPECT_FALSE(looker->FVisible(target));
  EXPECT_FALSE(looker->FVisible(Vector(300, 0, 0)));
  EXPECT_TRUE(looker->FVisible(Vector(190, 0, 0)));
}

TEST_F(UtilSearchTest, ViewConeIsStrictAndFlat) {
  const Vector facing_x(0, 0, 0);
  // Height is ignored: the flat direction (100, 10) has a cosine of about 0.995 with the facing,
  // well above 0.5.
  EXPECT_TRUE(UTIL_InViewCone(facing_x, {0, 0, 0}, 0.5f, {100, 10, 500}));
  EXPECT_FALSE(UTIL_InViewCone(facing_x, {0, 0, 0}, 0.5f, {-100, 0, 0}));
  EXPECT_FALSE(UTIL_InViewCone(facing_x, {0, 0, 0}, 0.0f, {0, 100, 0}));  // exactly on the edge
  // The cosine is 0 here, which beats -0.5: a negative limit opens the cone beyond a right angle
  // to each side.
  EXPECT_TRUE(UTIL_InViewCone(facing_x, {0, 0, 0}, -0.5f, {0, 100, 0}));
  EXPECT_FALSE(UTIL_InViewCone(facing_x, {5, 5, 0}, 0.0f, {5, 5, 90}));    // straight above: no direction
  EXPECT_TRUE(UTIL_InViewCone({0, 90, 0}, {0, 0, 0}, 0.9f, {0, 100, 0}));
}

TEST_F(UtilSearchTest, HostVisibilityAnswer) {
  edict_t *client = host.edict(1);
  client->free = 0;
  GetClassPtr(reinterpret_cast<CBaseEntity *>(&client->v));
  CBaseEntity *seen = Spawn("seen", {0, 0, 0});
  CBaseEntity *hidden = Spawn("hidden", {500, 0, 0});
  // The answer depends on the target alone; the viewing position is ignored.
  host.visibility = [&](const Vector &, const edict_t *target) { return target != hidden->edict(); };
  EXPECT_EQ(g_engfuncs.find_client_in_pvs(seen->edict()), client);
  EXPECT_TRUE(FNullEnt(g_engfuncs.find_client_in_pvs(hidden->edict())));
  unsigned char *set = g_engfuncs.set_fat_pvs(Vector(0, 0, 0));
  EXPECT_EQ(g_engfuncs.check_visibility(seen->edict(), set), 1);
  EXPECT_EQ(g_engfuncs.check_visibility(hidden->edict(), set), 0);
  int chained = 0;
  // The entities are linked through their chain fields. The cap of 64 equals max_entities, so a
  // chain that loops ends in a failed count instead of hanging the test.
  for (edict_t *e = g_engfuncs.entities_in_pvs(client); !FNullEnt(e) && chained < 64; e = e->v.chain) {
    EXPECT_NE(e, hidden->edict());
    ++chained;
  }
  EXPECT_EQ(chained, 2);  // the client and the seen entity
}

}  // namespace

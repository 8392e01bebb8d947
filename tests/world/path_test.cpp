// Path tracks as trains ask them (look-ahead, nearest node, branches) and
// lifts with their trigger volumes.
#include <string>

#include "pathcorner.h"
#include "plats.h"
#include "world_fixture.h"

extern "C" {
void path_track(entvars_t *pev);
void path_corner(entvars_t *pev);
void func_plat(entvars_t *pev);
void func_platrot(entvars_t *pev);
}

namespace {

std::string OriginText(const Vector &v) {
  // Map keys are text, so the vector is written as three numbers with a space between them.
  return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

class PathTest : public WorldFixture {
 protected:
  // Nodes named by their letters, each targeting the next: "A>B" links A to B.
  CPathTrack *Node(const std::string &name, const Vector &origin, const std::string &target = "",
                   Keys extra = {}) {
    // A node made here has no neighbours yet, as its target is just a name until Link is called.
    // An empty target leaves the key out, which marks the end of a track.
    extra.push_back({"targetname", name});
    extra.push_back({"origin", OriginText(origin)});
    if (!target.empty()) extra.push_back({"target", target});
    return Object<CPathTrack>(Spawn(path_track, "path_track", extra));
  }
  static void Link(std::initializer_list<CPathTrack *> nodes) {
    // Links are looked up by name, so all the nodes must exist before the first one is activated.
    // A node's activation also tells its target who comes before it.
    for (CPathTrack *node : nodes) node->Activate();
  }
};

TEST_F(PathTest, LookAheadWalksTheTrackBothWaysAndStopsAtItsEnds) {
  CPathTrack *a = Node("a", {0, 0, 0}, "b");
  CPathTrack *b = Node("b", {100, 0, 0}, "c");
  CPathTrack *c = Node("c", {200, 0, 0});
  Link({a, b, c});
  ASSERT_EQ(a->GetNext(), b);
  ASSERT_EQ(c->GetPrevious(), b);

  // The nodes stand at x 0, 100 and 200, and a negative distance walks backwards. From a, a
  // distance of 250 uses 100 on each of the two segments and has 50 left, which either extends the
  // point to 250 or, for a moving train, is dropped at 200. The result is the node behind the
  // reached point, or null when the track ran out.
  const struct {
    CPathTrack *from;
    Vector origin;
    float dist;
    int move;
    CPathTrack *result;
    Vector reached;
  } kCases[] = {
      {a, {0, 0, 0}, 0, 1, a, {0, 0, 0}},
      {a, {0, 0, 0}, 50, 1, a, {50, 0, 0}},
      {a, {0, 0, 0}, 100, 1, b, {100, 0, 0}},        // lands on a node: that node
      {a, {0, 0, 0}, 250, 0, nullptr, {250, 0, 0}},  // past the end: extended along the last segment
      {a, {0, 0, 0}, 250, 1, nullptr, {200, 0, 0}},  // a moving train stops at the last point
      {b, {150, 0, 0}, -25, 1, b, {125, 0, 0}},
      {c, {200, 0, 0}, -100, 1, a, {100, 0, 0}},     // lands on a node backwards: the one behind it
      {c, {200, 0, 0}, -250, 0, nullptr, {0, 0, 0}},   // runs off the start at a node: not extended
  };
  for (const auto &t : kCases) {
    // LookAhead reads the starting point from this vector and writes the reached one back, so it
    // works on a copy of the row's value.
    Vector origin = t.origin;
    EXPECT_EQ(t.from->LookAhead(&origin, t.dist, t.move), t.result) << STRING(t.from->pev->targetname) << t.dist;
    EXPECT_EQ(origin, t.reached) << STRING(t.from->pev->targetname) << " " << t.dist << " " << t.move;
  }

  // A disabled node is entered only by a walk that does not move a train.
  b->pev->spawnflags |= SF_PATH_DISABLED;
  Vector origin(0, 0, 0);
  // The refusal comes before any movement: the point stays at 0 and does not advance to the
  // disabled node.
  EXPECT_EQ(a->LookAhead(&origin, 150, 1), nullptr);
  EXPECT_EQ(origin, Vector(0, 0, 0));
  origin = Vector(0, 0, 0);
  // The same walk without a train enters b after 100 units and goes 50 beyond it.
  EXPECT_EQ(a->LookAhead(&origin, 150, 0), b);
  EXPECT_EQ(origin, Vector(150, 0, 0));
  origin = Vector(200, 0, 0);
  // The disabled node blocks the way back from c as well.
  EXPECT_EQ(c->LookAhead(&origin, -150, 1), nullptr);
}

TEST_F(PathTest, NearestIgnoresHeightStopsAtLoopsAndGivesUpOnBadSequences) {
  CPathTrack *side = Node("side", {10, 0, 0}, "over");
  CPathTrack *over = Node("over", {0, 0, 1000}, "side");
  Link({side, over});
  // In the plane, "over" is 0 away and "side" is 10, although "over" hangs 1000 units up. The two
  // target each other, so the walk has to end when it is back at its start.
  EXPECT_EQ(side->Nearest(Vector(0, 0, 0)), over);
  EXPECT_EQ(over->Nearest(Vector(9, 0, 0)), side);

  CPathTrack *alone = Node("alone", {0, 0, 0});
  Link({alone});
  EXPECT_EQ(alone->Nearest(Vector(500, 0, 0)), alone);

  // A start that leads into a loop it is not part of.
  CPathTrack *start = Node("start", {0, 0, 0}, "l1");
  CPathTrack *l1 = Node("l1", {50, 0, 0}, "l2");
  CPathTrack *l2 = Node("l2", {60, 0, 0}, "l1");
  Link({start, l1, l2});
  // The walk circles between l1 and l2 and does not meet its start again, so it needs a limit of
  // its own. It then returns null instead of the best node seen so far.
  EXPECT_EQ(start->Nearest(Vector(100, 0, 0)), nullptr);
  EXPECT_EQ(AlertCount("Bad sequence of path_tracks from start\n"), 1);
}

TEST_F(PathTest, BranchesSwitchByUseAndLinksNeverOutliveTheirNodes) {
  CPathTrack *fork = Node("fork", {0, 0, 0}, "main", {{"altpath", "branch"}});
  CPathTrack *main = Node("main", {100, 0, 0}, "nowhere");
  CPathTrack *branch = Node("branch", {0, 100, 0});
  Link({fork, main, branch});
  // A target that matches no node is reported and leaves the link empty; the other links are made
  // as usual.
  EXPECT_EQ(AlertCount("Dead end link nowhere\n"), 1);
  EXPECT_EQ(main->GetPrevious(), fork);
  EXPECT_EQ(branch->GetPrevious(), fork);

  // SF_PATH_ALTERNATE switches the branch in. By itself it replaces the next node; together with
  // SF_PATH_ALTREVERSE the branch takes the place of the previous node and the next one stays
  // main. SF_PATH_ALTREVERSE alone changes nothing.
  const struct {
    int flags;
    CPathTrack *next;
    CPathTrack *previous;
  } kRoutes[] = {{0, main, nullptr}, {SF_PATH_ALTERNATE, branch, nullptr},
                 {SF_PATH_ALTERNATE | SF_PATH_ALTREVERSE, main, branch}, {SF_PATH_ALTREVERSE, main, nullptr}};
  for (const auto &r : kRoutes) {
    fork->pev->spawnflags = r.flags;
    EXPECT_EQ(fork->GetNext(), r.next) << r.flags;
    EXPECT_EQ(fork->GetPrevious(), r.previous) << r.flags;
  }

  fork->pev->spawnflags = 0;
  // On a node with a branch, "off" selects the branch and "on" the main way, while toggle flips
  // between them.
  fork->Use(nullptr, nullptr, USE_OFF, 0);
  EXPECT_EQ(fork->GetNext(), branch);
  fork->Use(nullptr, nullptr, USE_OFF, 0);
  EXPECT_EQ(fork->GetNext(), branch) << "off again changes nothing";
  fork->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(fork->GetNext(), main);
  main->Use(nullptr, nullptr, USE_OFF, 0);
  EXPECT_TRUE(main->pev->spawnflags & SF_PATH_DISABLED) << "no branch: use disables";
  main->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_FALSE(main->pev->spawnflags & SF_PATH_DISABLED);

  // A link to a freed node must read as null, and must stay null when the host hands the same slot
  // to a new entity. Comparing slots alone would mistake the newcomer for the old node.
  host.freeEntity(main->edict());
  EXPECT_EQ(fork->GetNext(), nullptr);
  edict_t *reused = host.createEntity();  // the slot may come back as something else
  EXPECT_EQ(fork->GetNext(), nullptr);
  host.freeEntity(reused);

  edict_t *corner = Spawn(path_corner, "path_corner", {{"wait", "2.5"}});
  EXPECT_FLOAT_EQ(Object(corner)->GetDelay(), 2.5f);
}

class PlatTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    // The lift is 64 high, and its default travel is that height less 8. At speed 56 a ride
    // therefore takes one second.
    host.brushModels["*1"] = {Vector(0, 0, 0), Vector(40, 128, 64)};
    PrecacheWorldSounds();
  }
  void TearDown() override { ExpectEverySoundPrecached(); }
  edict_t *Plat(Keys keys, EntityFactoryFn factory = func_plat, const char *classname = "func_plat") {
    keys.push_back({"model", "*1"});
    return Spawn(factory, classname, keys);
  }
  // The platform's trigger volume: the one entity the game never saves.
  edict_t *TriggerOf() {
    for (int i = 1; i < 1024; ++i) {
      edict_t *e = host.edict(i);
      // Free slots and entities without a game object are passed over, since there is nothing to
      // ask for its capabilities.
      if (!e || e->free || !e->private_data) continue;
      if (Object(e)->ObjectCaps() == FCAP_DONT_SAVE) return e;
    }
    return nullptr;
  }
  CFakePlayer *Rider() {
    CFakePlayer *player = Make<CFakePlayer>("player");
    player->pev->health = 100;
    return player;
  }
  static int State(edict_t *e) { return Object<CBaseToggle>(e)->m_toggle_state; }
};

TEST_F(PlatTest, LiftRidesThroughItsStatesFromItsTrigger) {
  // Neither 14 nor 9 is a number in the lift's sound tables, so both sounds become the silent one.
  edict_t *plat = Plat({{"speed", "56"}, {"movesnd", "14"}, {"stopsnd", "9"}});
  EXPECT_EQ(STRING(plat->v.noise), std::string("common/null.wav"));
  EXPECT_EQ(STRING(plat->v.noise1), std::string("common/null.wav"));
  EXPECT_EQ(State(plat), TS_AT_BOTTOM);
  EXPECT_FLOAT_EQ(plat->v.origin.z, -56) << "its own height less 8";

  edict_t *trigger = TriggerOf();
  ASSERT_NE(trigger, nullptr);
  // 40 wide in x: one unit thick on the centre line; y shifted by 25.
  EXPECT_EQ(trigger->v.mins, Vector(20, 25, 8));
  EXPECT_EQ(trigger->v.maxs, Vector(21, 153, 72));

  CFakePlayer *rider = Rider();
  rider->pev->deadflag = DEAD_DEAD;
  host.game().DispatchTouch(trigger, rider->edict());
  EXPECT_EQ(State(plat), TS_AT_BOTTOM) << "the dead do not ride";
  rider->pev->deadflag = DEAD_NO;
  host.game().DispatchTouch(trigger, rider->edict());
  EXPECT_EQ(State(plat), TS_GOING_UP);
  RunSeconds(1.1f);
  EXPECT_EQ(State(plat), TS_AT_TOP);
  EXPECT_FLOAT_EQ(plat->v.origin.z, 0);

  for (int i = 0; i < 40; ++i) {  // a rider standing in the volume keeps it up
    host.game().DispatchTouch(trigger, rider->edict());
    host.runFrame();
  }
  EXPECT_EQ(State(plat), TS_AT_TOP);
  // Without touches the lift starts down on its own. Since the way takes a second, it is still
  // moving when it is checked.
  RunSeconds(1.1f);
  EXPECT_EQ(State(plat), TS_GOING_DOWN);

  CBaseEntity *crate = Make<CBaseEntity>("crate");
  crate->pev->takedamage = DAMAGE_YES;
  crate->pev->health = 10;
  // Being blocked turns the lift round from either direction, and the crate pays 1 point of
  // health.
  host.game().DispatchBlocked(plat, crate->edict());
  EXPECT_EQ(State(plat), TS_GOING_UP);
  EXPECT_FLOAT_EQ(crate->pev->health, 9);
  host.game().DispatchBlocked(plat, crate->edict());
  EXPECT_EQ(State(plat), TS_GOING_DOWN);
  RunSeconds(1.2f);
  EXPECT_EQ(State(plat), TS_AT_BOTTOM);

  host.freeEntity(plat);
  host.game().DispatchTouch(trigger, rider->edict());
  EXPECT_TRUE(Gone(trigger)) << "a trigger without its lift goes";
}

TEST_F(PlatTest, NamedLiftGoesDownOnceAndToggleLiftHasNoTrigger) {
  edict_t *named = Plat({{"targetname", "lift"}, {"height", "100"}, {"speed", "1000"}});
  // A lift with a name starts at the top and waits to be called, whereas the unnamed one above
  // started at the bottom.
  EXPECT_EQ(State(named), TS_AT_TOP);
  Object(named)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  RunSeconds(0.2f);
  EXPECT_EQ(State(named), TS_AT_BOTTOM);
  EXPECT_FLOAT_EQ(named->v.origin.z, -100);
  // Its use function is cleared by the first call; from then on the lift is worked by its trigger.
  EXPECT_EQ(Object(named)->m_pfnUse, static_cast<USEPTR>(nullptr));
  // Removes the first lift's trigger, so that the search below can prove the toggle lift has none.
  host.freeEntity(TriggerOf());

  edict_t *toggle = Plat({{"spawnflags", "1"}});
  EXPECT_EQ(State(toggle), TS_AT_BOTTOM);
  EXPECT_EQ(TriggerOf(), nullptr);
  EXPECT_EQ(Object(toggle)->m_pfnUse, static_cast<USEPTR>(nullptr));

  edict_t *switched = Plat({{"spawnflags", "1"}, {"targetname", "cage"}, {"speed", "1000"}});
  Object(switched)->Use(nullptr, nullptr, USE_ON, 0);  // at the top: counts as off, so on goes down
  RunSeconds(0.2f);
  EXPECT_EQ(State(switched), TS_AT_BOTTOM);
  Object(switched)->Use(nullptr, nullptr, USE_OFF, 0);
  RunSeconds(0.2f);
  EXPECT_EQ(State(switched), TS_AT_TOP);
  RunSeconds(4);
  EXPECT_EQ(State(switched), TS_AT_TOP) << "a toggle lift stays where it arrives";
}

TEST_F(PlatTest, TurningLiftTurnsAtOnceWhenItsTravelIsTooShort) {
  // Both lifts travel 56 units: the slow one in 1 second, the fast one in 0.01, too short a time
  // to spread a turn over.
  edict_t *slow = Plat({{"rotation", "90"}, {"speed", "56"}}, func_platrot, "func_platrot");
  edict_t *fast = Plat({{"rotation", "90"}, {"speed", "5600"}}, func_platrot, "func_platrot");
  for (edict_t *lift : {slow, fast}) {
    // The first pass already touches the triggers of both lifts. The second touches them again
    // while they rise, which must not disturb the ride.
    for (int i = 1; i < 1024; ++i) {
      edict_t *e = host.edict(i);
      if (e && !e->free && e->private_data && Object(e)->ObjectCaps() == FCAP_DONT_SAVE)
        host.game().DispatchTouch(e, Rider()->edict());
    }
    EXPECT_EQ(State(lift), TS_GOING_UP);
  }
  EXPECT_NEAR(slow->v.avelocity.y, 90, 1e-3) << "the turn spread over one second";
  EXPECT_EQ(fast->v.avelocity, Vector(0, 90, 0));
  // Measured against the lift's own clock, ltime, which brush movers use for their thinking. The
  // turn gets a full second here even though the travel needs only 0.01.
  EXPECT_FLOAT_EQ(fast->v.nextthink - fast->v.ltime, 1);
  RunSeconds(1.5f);
  EXPECT_EQ(State(slow), TS_AT_TOP);
  EXPECT_EQ(slow->v.angles, Vector(0, 90, 0));
  EXPECT_EQ(slow->v.avelocity, Vector(0, 0, 0));
}

}  // namespace

// Breakable brushes broken by damage, touch, pressure and triggers, with what
// they throw, drop and set off; crates pushed and pulled by players.
#include <string>
#include <vector>

#include "func_break.h"
#include "player_fixture.h"
#include "weapons.h"
#include "world_fixture.h"

extern "C" {
// Declared with C linkage under their class names, so that kBreakableFactories can pair each name
// with its function. The tests here call only func_breakable and func_pushable directly; the other
// three are reached by name through the host.
void func_breakable(entvars_t *pev);
void func_pushable(entvars_t *pev);
void env_explosion(entvars_t *pev);
void spark_shower(entvars_t *pev);
void ammo_9mmclip(entvars_t *pev);
}

namespace {

// What game code creates by class name must be listed here, because the lookup installed in SetUp
// answers from this table alone. A new class that a breakable drops or sets off needs a row too.
const NamedFactory kBreakableFactories[] = {
    {"func_breakable", func_breakable}, {"func_pushable", func_pushable}, {"env_explosion", env_explosion},
    {"spark_shower", spark_shower},     {"ammo_9mmclip", ammo_9mmclip},
};

// Spawns breakables on a shared box model and judges them by the messages and sounds the host
// recorded. Those records pile up over a whole test, so a count covers everything since the last
// messages.clear().
class BreakableTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    host.linkedSymbols = [](const std::string &name) { return FactoryNamed(kBreakableFactories, name); };
    // A cube 64 units wide standing on z 0, so its middle is at z 32 and its top at z 64. The
    // break message's z and sizex, and the heights of whatever stands on it, follow from these
    // numbers.
    host.brushModels["*1"] = {Vector(-32, -32, 0), Vector(32, 32, 64)};
  }

  // The keys are taken by value, so adding the model leaves the caller's list alone. Returns null
  // when the spawn gives no entity.
  CBreakable *Breakable(Keys keys) {
    keys.push_back({"model", "*1"});
    edict_t *e = Spawn(func_breakable, "func_breakable", keys);
    return e ? Object<CBreakable>(e) : nullptr;
  }

  // The flags are assigned outright, leaving FL_CLIENT alone set. The hull reaches 36 units below
  // the origin, so a client at z 100 has his feet at 64, level with the top of the box.
  CFakePlayer *Client(const Vector &origin) {
    CFakePlayer *player = Make<CFakePlayer>("player");
    player->pev->flags = FL_CLIENT;
    player->pev->takedamage = DAMAGE_YES;
    player->pev->health = 100;
    UTIL_SetSize(player->pev, Vector(-16, -16, -36), Vector(16, 16, 36));
    UTIL_SetOrigin(player->pev, origin);
    return player;
  }

  std::vector<vt::host::DecodedMessage> Sent(const std::string &name) const { return messages.decodedNamed(name); }

  // An empty list gives an empty name, so a missing sound fails the comparison instead of reading
  // past the list.
  std::string LastSound() const {
    return messages.sounds.empty() ? "" : messages.sounds.back().sample;
  }

  // Each frame is a tenth of a second, the delay after which a pressed breakable gives way.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) host.runFrame(0.1f);
  }

};

// Spawn flag 1 leaves firing as the only way to break the pane. The touch comes first, with a
// speed far beyond what its 10 health would stand, to show that the flag and not the force
// decides.
TEST_F(BreakableTest, TriggerOnlyBreakableIgnoresBlowsAndTouchesButBreaksWhenFired) {
  CUseRecorder *after = Make<CUseRecorder>("after", "after");
  CBreakable *pane = Breakable({{"spawnflags", "1"}, {"health", "10"}, {"material", "0"}, {"targetname", "pane"},
                                {"target", "after"}, {"angles", "0 90 0"}, {"explosion", "Directed"}});
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->pev->takedamage, DAMAGE_NO);
  EXPECT_EQ(pane->pev->class_marker, 1);  // glass
  // The map's yaw of 90 is taken off the brush at spawn, so the pane is not turned, and returns
  // only as the direction of the shards: 200 along y.
  EXPECT_EQ(pane->pev->angles.y, 0);
  CFakePlayer *player = Client(Vector(0, 0, 200));
  player->pev->velocity = Vector(0, 0, -5000);
  host.game().DispatchTouch(pane->edict(), player->edict());
  EXPECT_TRUE(Sent("break model").empty());

  FireTargets("pane", nullptr, nullptr, USE_TOGGLE, 0);
  const auto shower = Sent("break model");
  ASSERT_EQ(shower.size(), 1u);
  EXPECT_EQ(shower[0].integer("flags"), 1);
  EXPECT_EQ(shower[0].integer("life"), 25);
  EXPECT_EQ(shower[0].integer("count"), 0);
  EXPECT_EQ(shower[0].integer("z"), 32);
  EXPECT_EQ(shower[0].integer("sizex"), 64);
  EXPECT_EQ(shower[0].integer("model"), g_engfuncs.model_index("models/glassgibs.mdl"));
  EXPECT_EQ(shower[0].integer("vely"), 200);  // thrown the way the map faced it
  EXPECT_EQ(pane->pev->solid, SOLID_NOT);
  // The broken pane stays for a moment before it is removed. Without a name, it can't be found by
  // another firing of "pane" in that time.
  EXPECT_TRUE(FStringNull(pane->pev->targetname));
  ASSERT_EQ(gUses.size(), 1u);
  EXPECT_EQ(gUses[0].used, after);
  // Keep the edict, not the object: after the frames below the pane is gone, and only the edict's
  // free mark may still be read.
  edict_t *e = pane->edict();
  Frames(2);
  EXPECT_TRUE(e->free);
  ASSERT_FALSE(messages.sounds.empty());
  // Whichever break sound was drawn must be one that was precached.
  EXPECT_TRUE(host.isPrecachedSound(messages.sounds.back().sample.c_str()));
}

// Each row hits a fresh breakable of 100 health once. A club's 1 point counts as 2 and leaves 98,
// poison's 10 count as 1 and leave 99, and 150 points of bullet damage break it. Material 7 keeps
// its full 100 even with the crowbar flag.
TEST_F(BreakableTest, DamageByKindAndMaterial) {
  const struct {
    int spawnflags;
    int material;
    float damage;
    int bits;
    bool selfInflicted;  // the client is inflictor and attacker
    float health;        // left, or 0 for broken
  } kCases[] = {
      {0x100, 1, 1, DMG_CLUB, true, 0},       // a crowbar breakable gives way to one blow
      {0x100, 1, 1, DMG_CLUB, false, 98},     // not when the blow comes through something else
      {0, 1, 1, DMG_CLUB, true, 98},          // clubs count double
      {0, 1, 10, DMG_POISON, true, 99},
      {0, 1, 150, DMG_BULLET, true, 0},
      {0, 7, 150, DMG_BULLET, true, 100},     // unbreakable glass
      {0x100, 7, 1, DMG_CLUB, true, 100},
  };
  for (const auto &c : kCases) {
    CBreakable *b = Breakable({{"spawnflags", std::to_string(c.spawnflags)}, {"health", "100"},
                               {"material", std::to_string(c.material)}});
    CFakePlayer *client = Client(Vector(0, 100, 0));
    // Attacker and inflictor are passed separately: the client is the attacker in every row, but
    // in the second the blow arrives through another entity, and the crowbar flag then doesn't
    // count.
    CBaseEntity *inflictor = c.selfInflicted ? client : Make<CBaseEntity>("grenade");
    const int result = b->TakeDamage(inflictor->pev, client->pev, c.damage, c.bits);
    if (c.health == 0) {
      EXPECT_EQ(b->pev->solid, SOLID_NOT) << c.spawnflags << " " << c.bits;
      // TakeDamage returns 0 for the blow that breaks it.
      EXPECT_EQ(result, 0);
    } else {
      EXPECT_EQ(b->pev->health, c.health) << c.spawnflags << " " << c.bits;
      EXPECT_EQ(b->pev->solid, SOLID_BSP);
    }
    // Freed so that no breakable from an earlier row is left standing for the next.
    host.freeEntity(b->edict());
  }
  // Messages are not cleared between rows, so this is the total: the first and fifth rows break,
  // the others must send nothing.
  EXPECT_EQ(Sent("break model").size(), 2u);
}

// The random draws are scripted, so each chance has a known outcome. They are used up in order,
// which ties the lists here to the order in which the code under test draws.
TEST_F(BreakableTest, ComputerSparksHalfTheTimeAndSoundsLikeMetalOrGlass) {
  CBreakable *panel = Breakable({{"health", "100"}, {"material", "6"}});
  TraceResult tr{};
  // The middle of the box's face toward negative y, where a shot flying along positive y goes in.
  tr.end_position = Vector(0, -32, 32);
  tr.fraction = 0.5f;
  host.scriptedLongs = {1, 0};
  panel->TraceAttack(panel->pev, 5, Vector(0, 1, 0), &tr, DMG_BULLET);
  EXPECT_EQ(Sent("sparks").size(), 1u);
  EXPECT_EQ(LastSound(), "buttons/spark5.wav");
  // The first draw decides on the sparks: 1 gave them above, 0 gives none, so the count stays at
  // one.
  host.scriptedLongs = {0};
  panel->TraceAttack(panel->pev, 5, Vector(0, 1, 0), &tr, DMG_BULLET);
  EXPECT_EQ(Sent("sparks").size(), 1u);

  const struct {
    // A pitch chance of 0 takes one more draw for the pitch itself. In the last row the 20 gives
    // pitch 115, and only then do 0 and 0 choose glass and its first sample.
    std::deque<int32_t> draws;  // pitch chance, metal or glass, which sound
    const char *sample;
    int pitch;
  } kHits[] = {{{1, 1, 1}, "debris/metal3.wav", 100}, {{1, 0, 2}, "debris/glass3.wav", 100},
               {{0, 20, 0, 0}, "debris/glass1.wav", 115}};
  CBaseEntity *shooter = Make<CBaseEntity>("shooter");
  for (const auto &hit : kHits) {
    host.scriptedLongs = hit.draws;
    host.scriptedFloats = {0.8f};
    // One point of the panel's 100 per hit, so it lives through all the rows and TakeDamage
    // returns 1 each time.
    EXPECT_EQ(panel->TakeDamage(shooter->pev, shooter->pev, 1, DMG_BULLET), 1);
    EXPECT_EQ(LastSound(), hit.sample);
    EXPECT_EQ(messages.sounds.back().pitch, hit.pitch);
    EXPECT_EQ(messages.sounds.back().channel, CHAN_VOICE);
    EXPECT_TRUE(host.isPrecachedSound(hit.sample)) << hit.sample;
  }
}

// Spawn flag 4 breaks under a player's weight after a short delay, spawn flag 2 at once when a
// player hits it fast enough. A touch that falls short must leave no trace.
TEST_F(BreakableTest, PressureAndHardTouchesBreakOnlyForPlayers) {
  CBreakable *floor = Breakable({{"spawnflags", "4"}, {"health", "100"}, {"material", "1"}});
  CFakePlayer *player = Client(Vector(0, 0, 100));  // standing on top: absmin z 64
  CBaseEntity *crate = Make<CBaseEntity>("crate");
  host.game().DispatchTouch(floor->edict(), crate->edict());
  // No think was set, so the crate's touch didn't even start the delay.
  EXPECT_EQ(floor->pev->nextthink, 0);
  host.game().DispatchTouch(floor->edict(), player->edict());
  // The delay runs on ltime, the brush's own clock, so the expected time is measured from that and
  // not from the global time.
  EXPECT_NEAR(floor->pev->nextthink, floor->pev->ltime + 0.1f, 0.001f);
  EXPECT_TRUE(Sent("break model").empty());
  Frames(1);
  EXPECT_EQ(Sent("break model").size(), 1u);

  // Drops the floor's break message, so that the counts below speak of the glass alone.
  messages.clear();
  CBreakable *glass = Breakable({{"spawnflags", "2"}, {"health", "20"}, {"material", "0"}});
  // A hundredth of the speed counts as damage: 1000 gives 10, short of the glass's 20 health.
  player->pev->velocity = Vector(1000, 0, 0);  // 10 points
  host.game().DispatchTouch(glass->edict(), player->edict());
  EXPECT_TRUE(Sent("break model").empty());
  player->pev->velocity = Vector(2000, 0, 0);  // 20 points: enough
  host.game().DispatchTouch(glass->edict(), player->edict());
  EXPECT_EQ(Sent("break model").size(), 1u);
  // The breaking touch did 20 points and a quarter of that, 5, came back: 100 - 5 = 95. It also
  // shows that the weaker touch before it cost the player nothing.
  EXPECT_EQ(player->pev->health, 95);  // a quarter of it back as a cut
}

// Breaking happens inside Use, so the loop checks its effects before running a frame. The last
// part sets off a barrel beside a strong neighbour to see the blast do damage.
TEST_F(BreakableTest, BreakingDropsItsObjectExplodesAndLetsWhatRestsOnItFall) {
  const struct {
    const char *spawnobject;
    bool drops;
  } kObjects[] = {{"4", true}, {"0", false}, {"22", false}, {"-3", false}};
  for (const auto &o : kObjects) {
    messages.clear();
    CBreakable *b = Breakable({{"health", "10"}, {"material", "1"}, {"spawnobject", o.spawnobject},
                               {"origin", "0 0 0"}, {"targetname", "box"}});
    CBaseEntity *resting = Make<CBaseEntity>("resting");
    // Two units above the top of the box, close enough to count as resting on it.
    UTIL_SetOrigin(resting->pev, Vector(0, 0, 66));
    resting->pev->flags = FL_ONGROUND;
    resting->pev->groundentity = b->edict();
    // Counted after the resting entity is made. The broken box is still in use when the count is
    // taken again, so a difference of 1 is the dropped object alone.
    int before = host.entitiesInUse();
    b->Use(nullptr, nullptr, USE_TOGGLE, 0);
    EXPECT_EQ(host.entitiesInUse() - before, o.drops ? 1 : 0) << o.spawnobject;
    EXPECT_EQ(resting->pev->flags & FL_ONGROUND, 0);
    // The pointer has to go along with the flag, or it would still name the box after its removal.
    EXPECT_EQ(resting->pev->groundentity, nullptr);
    EXPECT_TRUE(Sent("explosion").empty());
    // Lets the broken box be removed before the next row spawns another with the same name at the
    // same place.
    Frames(2);
  }

  CBreakable *barrel = Breakable({{"health", "10"}, {"material", "2"}, {"explodemagnitude", "80"}});
  // Its near face is at x 68, 36 units from the barrel's side. The 1000 health is there to show a
  // loss that 10 health might hide by breaking.
  CBreakable *near = Breakable({{"health", "1000"}, {"material", "2"}, {"origin", "100 0 0"}});
  barrel->Use(nullptr, nullptr, USE_TOGGLE, 0);
  const auto blast = Sent("explosion");
  ASSERT_EQ(blast.size(), 1u);
  EXPECT_EQ(blast[0].integer("scale"), 18);
  EXPECT_LT(near->pev->health, 1000);
}

// --- pushables -------------------------------------------------------------------------

class PushableTest : public PlayerTest {
 protected:
  // The crate's model is a box 32 units each way. The host must know it before Crate spawns
  // anything on it.
  void SetUp() override {
    PlayerTest::SetUp();
    host.linkedSymbols = [](const std::string &name) { return FactoryNamed(kBreakableFactories, name); };
    host.brushModels["*2"] = {Vector(-16, -16, 0), Vector(16, 16, 32)};
    StartLevel(0);
  }

  // The cast is unchecked and relies on func_pushable having made the object. Null when the spawn
  // failed, which callers assert on before using the crate.
  CPushable *Crate(Keys keys) {
    keys.push_back({"model", "*2"});
    edict_t *e = SpawnWithKeys(host, func_pushable, "func_pushable", keys);
    return e ? static_cast<CPushable *>(CBaseEntity::Instance(e)) : nullptr;
  }
};

TEST_F(PushableTest, ModesDecideWhoPushesAndHowTheirSpeedsMix) {
  enum { kUse = 0, kTouch = 1 };
  // Mode 0 needs no movement key. Mode -1 needs one for a touch but not for use, and mode 1 needs
  // one for both. In the first row the crate gets 200 x 15 x 0.01 = 30.
  const struct {
    const char *mode;
    int push;
    int buttons;
    bool onGround;
    float crate;   // crate's x speed after the push
    float player;  // player's x speed after it
  } kCases[] = {
      {"0", kUse, 0, true, 30, 200},                 // a share of 15 x the frame time, the player untouched
      {"0", kTouch, 0, true, 200, 200},
      {"0", kTouch, IN_USE, true, 0, 200},           // holding use, a touch does nothing
      {"0", kTouch, 0, false, 0, 200},               // in the air, only a floating crate moves
      {"-1", kUse, 0, true, 200, 200},               // the player's speed becomes the crate's
      {"-1", kTouch, 0, true, 0, 200},
      {"-1", kTouch, IN_FORWARD, true, 200, 200},
      {"1", kUse, 0, true, 0, 200},
      {"1", kUse, IN_BACK, true, 200, 200},          // pulling
      {"1", kTouch, IN_MOVELEFT, true, 200, 200},
  };
  CBasePlayer *player = Connect(1, "ann");
  for (const auto &c : kCases) {
    console.set("pushablemode", c.mode);
    // The share given in the first row depends on the frame time, so it is fixed before the push.
    gpGlobals->frame_time = 0.01f;
    // A friction of 50 leaves a top speed of 350, above the player's 200, so the cap never colours
    // these results. A new crate for each row starts at rest.
    CPushable *crate = Crate({{"friction", "50"}});
    ASSERT_NE(crate, nullptr);
    player->pev->velocity = Vector(200, 0, 0);
    player->pev->button = c.buttons;
    // Changes only the ground bit and keeps the player's other flags.
    player->pev->flags = c.onGround ? (player->pev->flags | FL_ONGROUND) : (player->pev->flags & ~FL_ONGROUND);
    if (c.push == kTouch)
      crate->Touch(player);
    else
      crate->Use(player, player, USE_SET, 1);
    EXPECT_NEAR(crate->pev->velocity.x, c.crate, 0.01f) << c.mode << " " << c.push << " " << c.buttons;
    EXPECT_NEAR(player->pev->velocity.x, c.player, 0.01f) << c.mode << " " << c.push << " " << c.buttons;
    host.freeEntity(crate->edict());
  }
  console.set("pushablemode", "0");
}

// Friction takes from a top speed of 400, but a crate always keeps one unit
// a second: a push of 500 units a second moves it at no more than that.
TEST_F(PushableTest, FrictionLowersTheTopSpeedToOneUnitAtLeast) {
  CBasePlayer *player = Connect(1, "ann");
  // 400 - 399 leaves 1 by plain subtraction. The next two rows would come to 0 and below zero, and
  // are raised to 1.
  const struct {
    const char *friction;
    float top;
  } kCases[] = {{"0", 400}, {"399", 1}, {"400", 1}, {"100000", 1}};
  for (const auto &c : kCases) {
    CPushable *crate = Crate({{"friction", c.friction}});
    ASSERT_NE(crate, nullptr);
    player->pev->flags |= FL_ONGROUND;
    player->pev->button = 0;
    // A 3-4-5 triangle: 300 and 400 make 500, above every top speed in the table.
    player->pev->velocity = Vector(300, 400, 0);
    crate->Touch(player);
    EXPECT_NEAR(crate->pev->velocity.Length2D(), c.top, 0.01f) << c.friction;
    host.freeEntity(crate->edict());
  }
}

TEST_F(PushableTest, CrateKeepsToItsTopSpeedAndScrapesWhileItMoves) {
  CBasePlayer *player = Connect(1, "ann");
  CPushable *crate = Crate({{"friction", "300"}, {"buoyancy", "20"}, {"size", "3"}});
  EXPECT_EQ(crate->m_maxSpeed, 100);
  // The map's friction of 300 has become the top speed of 400 - 300 = 100 and is then cleared from
  // the entity.
  EXPECT_EQ(crate->pev->friction, 0);
  EXPECT_EQ(crate->pev->skin, 10);  // 20 x 32 x 32 x 0.0005, whole
  // Compared whole, so continuous use must be the crate's one capability: holding the use key
  // keeps pushing it.
  EXPECT_EQ(crate->ObjectCaps(), FCAP_CONTINUOUS_USE);
  player->pev->flags |= FL_ONGROUND;
  player->pev->button = 0;
  crate->pev->flags |= FL_ONGROUND;
  player->pev->velocity = Vector(300, 400, 0);
  crate->Touch(player);
  EXPECT_NEAR(crate->pev->velocity.Length2D(), 100, 0.01f);
  // The player is slowed to the crate's pace. The 500 is scaled down to 100 with its direction
  // kept, so both have 60 along x.
  EXPECT_EQ(player->pev->velocity.x, crate->pev->velocity.x);
  ASSERT_FALSE(messages.sounds.empty());
  // Searching back from position 0 makes this a test of the beginning only, as the ending differs
  // from one scrape sample to another.
  EXPECT_EQ(messages.sounds.back().sample.rfind("debris/pushbox", 0), 0u);

  // Someone else's crate (not breakable) shrugs off damage.
  EXPECT_EQ(crate->TakeDamage(player->pev, player->pev, 1000, DMG_BLAST), 1);
  EXPECT_EQ(crate->pev->solid, SOLID_BBOX);
  // Spawn flag 128 is what lets a crate break: 10 points against 5 health, where the plain crate
  // stood up to 1000.
  CPushable *breakable = Crate({{"spawnflags", "128"}, {"health", "5"}, {"material", "1"}});
  breakable->TakeDamage(player->pev, player->pev, 10, DMG_BULLET);
  EXPECT_EQ(breakable->pev->solid, SOLID_NOT);
}

}  // namespace

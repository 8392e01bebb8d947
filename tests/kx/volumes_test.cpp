// Volumes that move or watch what passes: push, bounce and teleport volumes,
// the in/out volume's register, the sight trigger and the motion entities,
// driven through touches and frames as the engine drives them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "inout.h"
#include "kx_fixture.h"

// Each test builds a small level from key/value lists, pushes entities through it by hand, and
// then reads back their fields and the uses logged by recorder entities. KxVolumesTest registers
// the entity factories and one brush model, and the in/out, sight and motion fixtures derive from
// it and add their own starting levels. Nothing happens by itself: touches come from
// host.touchTriggers, time passes only in the frames a test runs, and uses are sent with Use. The
// recorder log is shared through CKxRecorder::sUses, so a test that counts uses in several steps
// either empties it or expects a growing list. Tests that loop over cases end and clear the level
// before starting the next one.
extern "C" void trigger_push(entvars_t *pev);
extern "C" void trigger_bounce(entvars_t *pev);
extern "C" void trigger_teleport(entvars_t *pev);
extern "C" void info_teleport_destination(entvars_t *pev);
extern "C" void trigger_inout(entvars_t *pev);
extern "C" void inout_register(entvars_t *pev);
extern "C" void trigger_onsight(entvars_t *pev);
extern "C" void trigger_motion(entvars_t *pev);
extern "C" void motion_manager(entvars_t *pev);
extern "C" void motion_thread(entvars_t *pev);
extern "C" void func_wall(entvars_t *pev);
extern "C" void info_target(entvars_t *pev);
extern "C" void env_state(entvars_t *pev);
extern "C" void trigger_rottest(entvars_t *pev);
extern "C" void trigger_startpatrol(entvars_t *pev);

namespace {

// Compares each component within 0.01, because vectors turned by sines and cosines don't come out
// exact. The label tells apart several vectors checked in one test.
void ExpectNear(const Vector &actual, const Vector &expected, const char *what) {
  EXPECT_NEAR(actual.x, expected.x, 0.01f) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.01f) << what;
  EXPECT_NEAR(actual.z, expected.z, 0.01f) << what;
}

class KxVolumesTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    // Maps each classname used in the key lists to the function that creates the entity. A further
    // entity class under test needs both a declaration above and an entry here.
    for (const auto &[name, factory] : std::vector<std::pair<const char *, void (*)(entvars_t *)>>{
             {"trigger_push", trigger_push}, {"trigger_bounce", trigger_bounce},
             {"trigger_teleport", trigger_teleport}, {"info_teleport_destination", info_teleport_destination},
             {"trigger_inout", trigger_inout}, {"inout_register", inout_register},
             {"trigger_onsight", trigger_onsight}, {"trigger_motion", trigger_motion},
             {"motion_manager", motion_manager}, {"motion_thread", motion_thread}, {"func_wall", func_wall},
             {"info_target", info_target}, {"env_state", env_state},
             {"trigger_rottest", trigger_rottest}, {"trigger_startpatrol", trigger_startpatrol}})
      factories[name] = factory;
    // Model "*1" is a cube of 512 units centred on the world origin. Volumes here use it without
    // an origin of their own, so a point such as (100, 0, 36) is inside while x = 1000 or 2000 is
    // well outside.
    host.brushModels["*1"] = {Vector(-256, -256, -256), Vector(256, 256, 256)};
  }

  // Player entity indexes begin at 1, as index 0 is the world.
  CBaseEntity *Player() { return UTIL_PlayerByIndex(1); }

  // The player placed inside the volumes, moving and looking as given.
  CBaseEntity *PlacePlayer(const Vector &origin, const Vector &velocity, const Vector &view = Vector(0, 0, 0)) {
    CBaseEntity *player = Player();
    // UTIL_SetOrigin also relinks the entity in the engine's world, which a plain write to
    // pev->origin would not do.
    UTIL_SetOrigin(player->pev, origin);
    player->pev->velocity = velocity;
    // The full view goes into v_angle while the body angles get the yaw alone. A pitch that later
    // turns up in pev->angles must therefore have come from the view.
    player->pev->v_angle = view;
    player->pev->angles = Vector(0, view.y, 0);
    return player;
  }

  // A level of `entities` and a solid, falling box inside the volumes.
  CBaseEntity *StartWithMover(std::vector<Keys> entities) {
    entities.push_back({{"classname", "info_target"}, {"targetname", "mover"}});
    Start(std::move(entities));
    CBaseEntity *mover = Named("mover");
    // An info_target is only a point, so it is given a solid box of 32 units and a falling move
    // type before volumes are asked to act on it. It has no origin key and so starts at the centre
    // of the "*1" volume.
    mover->pev->solid = SOLID_BBOX;
    mover->pev->movetype = MOVETYPE_TOSS;
    g_engfuncs.set_size(mover->edict(), Vector(-16, -16, -16), Vector(16, 16, 16));
    return mover;
  }

  void Frames(int count) {
    // One frame is 0.1 s, so Frames(10) is one second. The motion and sight tests work out their
    // expected values from this step.
    for (int i = 0; i < count; ++i) host.runFrame(0.1f);
  }
};

// The destination is turned 90 degrees from the landmark: place, view and
// velocity turn with it.
TEST_F(KxVolumesTest, ATeleportThroughALandmarkKeepsOffsetViewAndVelocityTurnedByTheYaw) {
  StartWithPlayer({{{"classname", "info_target"}, {"targetname", "lm"}, {"origin", "0 0 0"}},
                   {{"classname", "info_teleport_destination"}, {"targetname", "dest"}, {"origin", "1000 0 0"},
                    {"angles", "0 90 0"}},
                   {{"classname", "trigger_teleport"}, {"model", "*1"}, {"target", "dest"}, {"message", "lm"},
                    {"noise", "after"}},
                   Recorder("after")});
  // The player stands at (100, 0, 36) from the landmark. Turned by 90 degrees that offset becomes
  // (0, 100, 36), and added to the destination it gives (1000, 100, 36). The velocity (200, 0, 0)
  // turns to (0, 200, 0) in the same way.
  CBaseEntity *player = PlacePlayer(Vector(100, 0, 36), Vector(200, 0, 0), Vector(10, 0, 0));
  host.touchTriggers(player->edict());
  ExpectNear(player->pev->origin, Vector(1000, 100, 36), "origin");
  ExpectNear(player->pev->velocity, Vector(0, 200, 0), "velocity");
  EXPECT_NEAR(player->pev->angles.y, 90, 0.01f);
  // Only the yaw is turned: the view's pitch of 10 comes through unchanged.
  EXPECT_NEAR(player->pev->angles.x, 10, 0.01f);
  // fixangle makes the engine impose these angles on the client, whose own view would otherwise
  // replace them.
  EXPECT_EQ(player->pev->fixangle, 1);
  // An assertion rather than an expectation, because the next line reads the first element and
  // must not run on an empty log.
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  EXPECT_EQ(CKxRecorder::sUses[0].activator, player);
}

// Landmark and destination face alike: the offset and the velocity stay; a
// volume with spawn flag 2 keeps players out.
TEST_F(KxVolumesTest, ALandmarkFacingAsTheDestinationKeepsTheOffsetAndFlag2KeepsPlayersOut) {
  StartWithPlayer({{{"classname", "info_target"}, {"targetname", "lm"}, {"origin", "0 0 0"}, {"angles", "0 30 0"}},
                   {{"classname", "info_teleport_destination"}, {"targetname", "dest"}, {"origin", "1000 0 0"},
                    {"angles", "0 30 0"}},
                   {{"classname", "trigger_teleport"}, {"model", "*1"}, {"target", "dest"}, {"message", "lm"},
                    {"targetname", "tp"}}});
  // Both yaws are 30, so the turn is their difference, 0, and not the destination's own 30. The
  // offset (50, 20, 36) is just added to x = 1000.
  CBaseEntity *player = PlacePlayer(Vector(50, 20, 36), Vector(0, 0, -100));
  // The flag is changed on the live volume, so the test relies on spawnflags being read at each
  // touch. The refused player stays where it was and can be touched again once the flag is
  // cleared.
  Named("tp")->pev->spawnflags = 2;
  host.touchTriggers(player->edict());
  ExpectNear(player->pev->origin, Vector(50, 20, 36), "kept out");
  Named("tp")->pev->spawnflags = 0;
  host.touchTriggers(player->edict());
  ExpectNear(player->pev->origin, Vector(1050, 20, 36), "origin");
  ExpectNear(player->pev->velocity, Vector(0, 0, -100), "velocity");
}

// The speed of 500 is multiplied by the ratio: no ratio gives 500 and 0.5 gives 250. A ratio of
// "0" is a real value that stops the push, not the same as a missing one. Without a direction the
// volume's own angles decide, and as none are set the push goes along +x.
TEST_F(KxVolumesTest, APushTakesItsDirectionAndRatioFromLocusValues) {
  struct Case {
    const char *velocity, *ratio;
    Vector expected;
  };
  for (const Case &c : {Case{"0 0 1", "", Vector(0, 0, 500)}, Case{"0 0 1", "0.5", Vector(0, 0, 250)},
                        Case{"0 0 1", "0", Vector(0, 0, 0)}, Case{"", "", Vector(500, 0, 0)}}) {
    Keys push = {{"classname", "trigger_push"}, {"model", "*1"}, {"speed", "500"}};
    // An empty string in the table means the key is left out of the level altogether, not that it
    // is set to an empty value.
    if (*c.velocity) push.push_back({"m_iszPushVel", c.velocity});
    if (*c.ratio) push.push_back({"m_iszPushSpeed", c.ratio});
    CBaseEntity *mover = StartWithMover({push});
    host.touchTriggers(mover->edict());
    // The push arrives in basevelocity, which the engine adds on top of an entity's own velocity,
    // so the mover's velocity is not what to look at here.
    ExpectNear(mover->pev->basevelocity, c.expected, c.ratio);
    // The level is torn down for each case, so that "mover" in the next one can't be found as the
    // entity of this one.
    host.endLevel();
    host.clearLevel();
  }
}

TEST_F(KxVolumesTest, ABounceReflectsWhatApproachesFasterThanItsThreshold) {
  struct Case {
    int flags;
    float factor, threshold, fall;
    float expected;
  };
  // A fall of 600 with factor 1 comes back as 600. With flag 0x10 the threshold is taken off, 600
  // - 100 = 500. Factor 0 stops the fall dead. A fall of 200 stays below the threshold of 300 and
  // goes on untouched at -200.
  for (const Case &c : {Case{0, 1, 0, -600, 600}, Case{0x10, 1, 100, -600, 500}, Case{0, 0, 0, -600, 0},
                        Case{0, 1, 300, -200, -200}}) {
    // A yaw of -1 is the engine's editor convention for straight up, not an angle of minus one
    // degree. The volume therefore bounces along z.
    CBaseEntity *mover = StartWithMover({{{"classname", "trigger_bounce"}, {"model", "*1"}, {"angles", "0 -1 0"},
                                          {"spawnflags", std::to_string(c.flags | 8)},
                                          {"frags", std::to_string(c.factor)},
                                          {"armorvalue", std::to_string(c.threshold)}, {"target", "bounced"}},
                                         Recorder("bounced")});
    mover->pev->velocity = Vector(30, 0, c.fall);
    host.touchTriggers(mover->edict());
    EXPECT_NEAR(mover->pev->velocity.z, c.expected, 0.01f) << c.threshold;
    // Only the part of the velocity along the bounce direction is reversed, so sideways motion
    // survives in every case.
    EXPECT_NEAR(mover->pev->velocity.x, 30, 0.01f);
    // The row whose expected speed equals its fall is the one without a bounce, and there the
    // target must stay silent. The exact comparison of floats works because both are the same
    // literal.
    EXPECT_EQ(CKxRecorder::sUses.size(), c.expected == c.fall ? 0u : 1u);
    // The log is static and not part of the level, so it is emptied before the next case counts
    // its uses.
    CKxRecorder::sUses.clear();
    host.endLevel();
    host.clearLevel();
  }
}

class KxInOutTest : public KxVolumesTest {
 protected:
  void StartVolume(Keys extra = {}) {
    Keys volume = {{"classname", "trigger_inout"}, {"targetname", "room"}, {"model", "*1"},
                   {"target", "in"}, {"m_iszAltTarget", "out"}, {"m_iszBothTarget", "both"},
                   {"spawnflags", "1"}};  // monsters too
    for (auto &key : extra) volume.push_back(key);
    StartWithPlayer({volume, Recorder("in"), Recorder("out"), Recorder("both"),
                     {{"classname", "env_state"}, {"targetname", "closed"}},
                     {{"classname", "info_target"}, {"targetname", "bob"}}});
    // The cast is unchecked and holds because the trigger_inout factory creates this class. It
    // gives tests access to the register's own fields.
    room = static_cast<CTriggerInOut *>(Named("room"));
    bob = Named("bob");
    // The flag makes a plain info_target count as a monster, which the volume's spawn flag 1 lets
    // in. Its classname stays info_target, and that is what the log shows.
    bob->pev->flags |= FL_MONSTER;
    bob->pev->solid = SOLID_BBOX;
    g_engfuncs.set_size(bob->edict(), Vector(-16, -16, 0), Vector(16, 16, 72));
  }

  // Touches happen only for volumes at the new place. Moving out touches nothing, so a test must
  // run a frame before the volume reports the leaving.
  void Move(CBaseEntity *entity, const Vector &origin) {
    UTIL_SetOrigin(entity->pev, origin);
    host.touchTriggers(entity->edict());
  }

  // Returns the uses since the last call as "name:activator's classname:use type" and empties the
  // log. "both:player:1" is USE_ON with the player as activator; 0 is USE_OFF and 3 is USE_TOGGLE.
  // The activator is read here and not when the use was logged, so it must still exist.
  std::vector<std::string> Fired() {
    std::vector<std::string> fired;
    for (const KxUse &use : CKxRecorder::sUses)
      fired.push_back(use.name + ":" + (use.activator ? STRING(use.activator->pev->classname) : "-") + ":" +
                      std::to_string(use.type));
    CKxRecorder::sUses.clear();
    return fired;
  }

  // Both pointers belong to the level. After UTIL_Remove(bob) the second must not be used again.
  CTriggerInOut *room = nullptr;
  CBaseEntity *bob = nullptr;
};

TEST_F(KxInOutTest, EntryAndLeavingFireOncePerEntityAndTheStateHoldsWhileAnyoneIsInside) {
  StartVolume();
  CBaseEntity *player = PlacePlayer(Vector(0, 0, 36), Vector(0, 0, 0));
  host.touchTriggers(player->edict());
  Move(bob, Vector(10, 10, 0));
  Frames(3);
  // Both entities touch the volume a second time while already registered, which must add no
  // further entry to the log.
  Move(bob, Vector(10, 10, 0));
  host.touchTriggers(player->edict());
  // For each entity the on/off target hears first and the entry target after it, and the order
  // across entities is the order of entry.
  EXPECT_EQ(Fired(), (std::vector<std::string>{"both:player:1", "in:player:3", "both:info_target:1",
                                              "in:info_target:3"}));
  EXPECT_EQ(room->GetState(), STATE_ON);

  Move(player, Vector(2000, 0, 36));
  Frames(1);
  EXPECT_EQ(Fired(), (std::vector<std::string>{"both:player:0", "out:player:3"}));
  // The player has left but bob is still registered, so the state must not drop yet.
  EXPECT_EQ(room->GetState(), STATE_ON);
  Move(bob, Vector(2000, 2000, 0));
  Frames(1);
  EXPECT_EQ(Fired(), (std::vector<std::string>{"both:info_target:0", "out:info_target:3"}));
  EXPECT_EQ(room->GetState(), STATE_OFF);
  Frames(2);  // the nodes of those who left are gone, the end stays
  int nodes = 0;
  for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "inout_register"); e;
       e = UTIL_FindEntityByClassname(e, "inout_register"))
    ++nodes;
  // The register is a linked list that closes with an end node. That node remains even when nobody
  // is inside, hence one and not zero.
  EXPECT_EQ(nodes, 1);
}

TEST_F(KxInOutTest, AnEntityRemovedInsideFiresNothingAndAClosedMasterOnlyRecords) {
  StartVolume({{"master", "closed"}});
  Move(bob, Vector(0, 0, 0));
  // The closed master silences the targets but not the bookkeeping: bob is registered, so the
  // state is on although nothing fired.
  EXPECT_EQ(room->GetState(), STATE_ON);
  EXPECT_TRUE(UsedNames().empty());
  UTIL_Remove(bob);
  Frames(2);
  EXPECT_EQ(room->GetState(), STATE_OFF);
  EXPECT_TRUE(UsedNames().empty());
}

// A register read from a saved game is cut where it loops back, names what
// is gone or is not the volume's.
TEST_F(KxInOutTest, ARestoredRegisterThatLoopsOrNamesWhatIsGoneIsCut) {
  StartVolume();
  Move(bob, Vector(0, 0, 0));
  CInOutRegister *first = room->m_pRegister;
  ASSERT_NE(first, nullptr);
  // With one entity inside there are two nodes, bob's and the end. Both must be there before the
  // link between them is overwritten.
  ASSERT_NE(static_cast<CInOutRegister *>(first->m_pNext), nullptr);

  first->m_pNext = first;  // loops back on itself
  // The volume checks its register once and remembers that in this flag. Clearing it makes the
  // next frame check again, as it would after a restore.
  room->m_bRegisterChecked = false;
  Frames(1);
  EXPECT_TRUE(host.hasAlert("trigger_inout \"room\": register cut\n"));
  EXPECT_EQ(room->GetState(), STATE_ON);  // bob is still inside
  Move(bob, Vector(2000, 0, 0));
  Frames(1);
  // Entry appears once although the register was cut in between: bob's node outlives the cut, so
  // he is not taken for a newcomer and his leaving is still reported.
  EXPECT_EQ(Fired(), (std::vector<std::string>{"both:info_target:1", "in:info_target:3", "both:info_target:0",
                                              "out:info_target:3"}));
  EXPECT_EQ(room->GetState(), STATE_OFF);

  // A first node that is no node of this volume: another volume's.
  CTriggerInOut *other = Make<CTriggerInOut>("trigger_inout", "other");
  // Spawn is called by hand on this volume so that it has a register of its own to lend to the
  // room.
  other->Spawn();
  room->m_pRegister = other->m_pRegister;
  room->m_bRegisterChecked = false;
  // No frame runs before this touch, so the touch itself has to cope with the foreign node. Bob
  // must then be registered and fired as a new entry.
  Move(bob, Vector(0, 0, 0));
  EXPECT_EQ(room->GetState(), STATE_ON);
  EXPECT_EQ(Fired(), (std::vector<std::string>{"both:info_target:1", "in:info_target:3"}));
}

class KxSightTest : public KxVolumesTest {
 protected:
  // A looker at the origin facing +x and a trigger `distance` units away at `yaw`.
  void StartSight(Keys extra) {
    Keys sight = {{"classname", "trigger_onsight"}, {"targetname", "sight"}, {"netname", "eye"},
                  {"target", "seen"}, {"noise", "unseen"}, {"origin", "200 0 0"}};
    for (auto &key : extra) sight.push_back(key);
    StartWithPlayer({{{"classname", "info_target"}, {"targetname", "eye"}, {"origin", "0 0 0"}}, sight,
                     Recorder("seen"), Recorder("unseen"), Recorder("both")});
    // These 1.1 s let the trigger take its first look, so a test can read the log straight away.
    Frames(11);
  }
  // Only the looker turns; the trigger stays at +x, so the yaw given is also the angle between
  // view and trigger. One frame is enough for the trigger to look again.
  void Turn(float yaw) {
    Named("eye")->pev->angles = Vector(0, yaw, 0);
    Frames(1);
  }
};

TEST_F(KxSightTest, FiresWhenTheLookerTurnsIntoItsConeAndAgainWhenItTurnsAway) {
  // The 90 degrees are the whole cone, 45 to each side of the view. So 40 is still seen, 50 is
  // not, and 44 is seen again.
  StartSight({{"max_health", "90"}});
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"seen"});
  // Turning within the cone must not fire again, which is why the list below has no second "seen"
  // before "unseen". UsedNames leaves the log as it is, so the expected lists grow.
  Turn(40);
  Turn(50);
  EXPECT_EQ(UsedNames(), (std::vector<std::string>{"seen", "unseen"}));
  Turn(44);
  EXPECT_EQ(UsedNames(), (std::vector<std::string>{"seen", "unseen", "seen"}));
}

// "noise1" hears on as sight begins and off as it ends.
TEST_F(KxSightTest, TheOnOffTargetHearsOnAtTheStartAndOffAtTheEndOfSight) {
  StartSight({{"max_health", "90"}, {"noise1", "both"}});
  Turn(50);
  std::vector<std::pair<std::string, USE_TYPE>> uses;
  // The log is read directly because the use type matters here as well as the name.
  for (const KxUse &use : CKxRecorder::sUses) uses.push_back({use.name, use.type});
  EXPECT_EQ(uses, (std::vector<std::pair<std::string, USE_TYPE>>{
                      {"seen", USE_TOGGLE}, {"both", USE_ON}, {"unseen", USE_TOGGLE}, {"both", USE_OFF}}));
}

TEST_F(KxSightTest, AWallBlocksTheSightUnlessFlag1LeavesTheTraceOut) {
  // The wall stands halfway between the looker at x = 0 and the trigger at x = 200. It is put up
  // before the level starts, as the first look already happens in StartSight.
  host.worldBoxes.push_back({Vector(90, -50, -50), Vector(110, 50, 50)});
  StartSight({});
  EXPECT_TRUE(UsedNames().empty());
  Named("sight")->pev->spawnflags |= 1;
  Frames(1);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"seen"});
}

TEST_F(KxSightTest, TooFarIsNeverSeenAndWithoutTargetsTheStateIsWorkedOutOnRequest) {
  // The trigger is 200 units away, beyond the 150 allowed, so it stays unseen although the looker
  // faces it.
  StartSight({{"frags", "150"}});
  EXPECT_TRUE(UsedNames().empty());
  host.endLevel();
  host.clearLevel();
  Start({{{"classname", "info_target"}, {"targetname", "eye"}, {"origin", "0 0 0"}},
                   {{"classname", "trigger_onsight"}, {"targetname", "sight"}, {"netname", "eye"},
                    {"origin", "200 0 0"}, {"max_health", "90"}}});
  CBaseEntity *sight = Named("sight");
  // This trigger has no targets and no frame has been run since the start, so the answer has to be
  // computed in GetState itself. The same holds after the looker turns its back.
  EXPECT_EQ(sight->GetState(), STATE_ON);
  Named("eye")->pev->angles = Vector(0, 180, 0);
  EXPECT_EQ(sight->GetState(), STATE_OFF);
}

class KxMotionTest : public KxVolumesTest {};

TEST_F(KxMotionTest, TriggerMotionSetsAndTurnsATargetsMotion) {
  StartWithPlayer({{{"classname", "info_target"}, {"targetname", "box"}},
                   {{"classname", "trigger_motion"}, {"targetname", "throw"}, {"target", "box"},
                    {"m_iszVelocity", "0 0 300"}},
                   {{"classname", "trigger_motion"}, {"targetname", "turn"}, {"target", "box"},
                    {"m_iszVelocity", "0 90 0"}, {"m_iVelMode", "3"}, {"m_iAVelMode", "1"}}});
  CBaseEntity *box = Named("box");
  box->pev->avelocity = Vector(0, 45, 0);
  Named("throw")->Use(Player(), nullptr, USE_TOGGLE, 0);
  // Without a mode the value replaces the velocity outright.
  ExpectNear(box->pev->velocity, Vector(0, 0, 300), "thrown");
  EXPECT_EQ(box->pev->avelocity, Vector(0, 0, 0));  // no value stops the turning
  box->pev->velocity = Vector(250, 0, 0);
  box->pev->avelocity = Vector(0, 45, 0);
  Named("turn")->Use(Player(), nullptr, USE_TOGGLE, 0);
  // Velocity mode 3 turns the present velocity by the given angles instead of replacing it: (250,
  // 0, 0) turned by a yaw of 90 is (0, 250, 0). With turning mode 1 and no value the spin of 45 is
  // left alone, where the first trigger had reset it.
  ExpectNear(box->pev->velocity, Vector(0, 250, 0), "turned");
  EXPECT_EQ(box->pev->avelocity, Vector(0, 45, 0));
}

// A thread moves a brush and its child every frame until its locus is gone;
// the brush keeps its last motion.
TEST_F(KxMotionTest, AThreadMovesABrushWithItsChildUntilItsLocusIsGone) {
  StartWithPlayer({{{"classname", "func_wall"}, {"targetname", "lift"}, {"model", "*1"}},
                   {{"classname", "info_target"}, {"targetname", "lamp"}, {"movewith", "lift"},
                    {"origin", "0 0 64"}},
                   {{"classname", "info_target"}, {"targetname", "locus"}},
                   {{"classname", "motion_manager"}, {"targetname", "mm"}, {"target", "lift"},
                    {"m_iszPosition", "0 0 100"}, {"m_iPosMode", "1"}, {"m_iszFacing", "0 90 0"},
                    {"m_iFaceMode", "2"}, {"spawnflags", "1"}}});
  CBaseEntity *lift = Named("lift");
  CBaseEntity *lamp = Named("lamp");
  // The activator passed here becomes the locus that the motion depends on, so removing that
  // entity later ends the thread.
  Named("mm")->Use(Named("locus"), nullptr, USE_ON, 0);
  Frames(10);
  EXPECT_NEAR(lift->pev->origin.z, 100, 0.5f);
  // The lamp began 64 units above the lift and must keep that distance while the lift rises.
  EXPECT_NEAR(lamp->pev->origin.z, lift->pev->origin.z + 64, 0.01f);
  EXPECT_NEAR(lift->pev->angles.y, 90, 5);

  UTIL_Remove(Named("locus"));
  // Old messages are dropped so that the alert found below can only come from the frames after the
  // removal.
  host.clearAlerts();
  Frames(3);
  EXPECT_TRUE(host.hasAlert("motion_thread expires\n"));
  const float stopped = lift->pev->origin.z;
  Frames(3);
  // The height is compared exactly: once the thread has gone, no leftover velocity may carry the
  // lift on. The thread entity must have left the level too.
  EXPECT_EQ(lift->pev->origin.z, stopped);
  EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, "motion_thread"), nullptr);
}

TEST_F(KxMotionTest, AManagerWhoseTargetMatchesNothingSaysSoOncePerUse) {
  StartWithPlayer({{{"classname", "motion_manager"}, {"targetname", "mm"}, {"target", "nothing"}}});
  // Messages from the level's start are cleared, so the alert must come from the use itself.
  host.clearAlerts();
  Named("mm")->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_TRUE(host.hasAlert("motion_manager \"mm\" can't find entity \"nothing\" to affect\n"));
}

// With its hinge straight above, the rig turns its marker about the vertical
// on a circle of its radius, from the +x side, once in 12 s at 30 degrees a
// second; a rig without a hinge turns about the vertical too.
TEST_F(KxMotionTest, ARotationRigCirclesItsMarkerAboutTheHingesAxis) {
  for (const bool hinge : {true, false}) {
    Keys rig = {{"classname", "trigger_rottest"}, {"origin", "100 0 0"}, {"target", "marker"},
                {"noise1", "bridge"}, {"health", "64"}};
    if (hinge) rig.push_back({"message", "hinge"});
    Start({rig, {{"classname", "info_target"}, {"targetname", "marker"}},
           {{"classname", "info_target"}, {"targetname", "bridge"}},
           {{"classname", "info_target"}, {"targetname", "hinge"}, {"origin", "100 0 50"}}});
    Frames(11);  // first think after a second, from the +x side
    const Vector start = Named("marker")->pev->origin - Vector(100, 0, 0);
    EXPECT_NEAR(start.Length(), 64, 0.1f);
    // The bound is a little under 64 because the marker may already have moved on by a frame or
    // two. At 3 degrees a frame, two frames leave x at about 63.65.
    EXPECT_GT(start.x, 63);
    // 30 frames of 0.1 s at 30 degrees a second make 90 degrees.
    Frames(30);  // a quarter turn later
    const Vector quarter = Named("marker")->pev->origin - Vector(100, 0, 0);
    EXPECT_NEAR(quarter.Length(), 64, 0.1f);
    EXPECT_NEAR(quarter.z, 0, 0.01f);
    // The absolute value accepts a turn either way round, and the tolerance covers the few degrees
    // the marker may be past its starting side.
    EXPECT_NEAR(std::fabs(quarter.y), 64, 0.5f);
    ExpectNear(Named("bridge")->pev->origin, Vector(100, 0, 0), "bridge");
    host.endLevel();
    host.clearLevel();
  }
}

// Turning a moving target by literal angles keeps its speed and its climb:
// pitched up 30 degrees and moving at 200 it keeps rising after a quarter
// turn to the left.
TEST_F(KxMotionTest, TurningAVelocityKeepsItsClimb) {
  StartWithPlayer({{{"classname", "info_target"}, {"targetname", "box"}},
                   {{"classname", "trigger_motion"}, {"targetname", "turn"}, {"target", "box"},
                    {"m_iszVelocity", "0 90 0"}, {"m_iVelMode", "3"}}});
  CBaseEntity *box = Named("box");
  // The speed is the root of 30000 + 10000, which is 200, and the climb of 100 is half of it,
  // hence 30 degrees. Only the horizontal part may turn. A sign slip in the pitch on the way from
  // velocity to angles and back would show as z = -100.
  box->pev->velocity = Vector(100 * std::sqrt(3.0f), 0, 100);
  Named("turn")->Use(Player(), nullptr, USE_TOGGLE, 0);
  ExpectNear(box->pev->velocity, Vector(0, 100 * std::sqrt(3.0f), 100), "turned");
}

// A patrol trigger named relative to its activator sends that monster along
// the path from its first corner.
TEST_F(KxMotionTest, APatrolTriggerStartsItsActivatorsPatrol) {
  StartWithPlayer({{{"classname", "info_target"}, {"targetname", "corner"}, {"origin", "100 0 0"}},
                   {{"classname", "trigger_startpatrol"}, {"targetname", "go"}, {"target", "*locus"},
                    {"m_iszPath", "corner"}}});
  // The guard is made in code after the level has started, and the trigger reaches it only through
  // "*locus", which stands for the activator given to Use.
  auto *guard = Make<CBaseMonster>("test_monster", "guard");
  guard->pev->flags |= FL_MONSTER;
  Named("go")->Use(guard, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(guard->m_pGoalEnt, Named("corner"));
  EXPECT_EQ(guard->m_movementGoal, GOAL_PATH_CORNER);
}

TEST_F(KxMotionTest, APatrolTriggerWithoutAMonsterOrAPathDoesNothing) {
  StartWithPlayer({{{"classname", "info_target"}, {"targetname", "rock"}},
                   {{"classname", "info_target"}, {"targetname", "corner"}},
                   {{"classname", "trigger_startpatrol"}, {"targetname", "go"}, {"target", "rock"},
                    {"m_iszPath", "corner"}},
                   {{"classname", "trigger_startpatrol"}, {"targetname", "nowhere"}, {"target", "rock"},
                    {"m_iszPath", "missing"}}});
  // "go" has a real path but its target is no monster, and the path of "nowhere" matches no
  // entity. Neither use may give the rock a goal.
  Named("go")->Use(Player(), nullptr, USE_TOGGLE, 0);
  Named("nowhere")->Use(Player(), nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(Named("rock")->m_pGoalEnt, nullptr);
}

}  // namespace

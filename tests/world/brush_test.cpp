// Simple brushes (walls, conveyors, fans, pendulums) and the volumes that act
// on what moves through them.
#include <cmath>

#include "gamerules.h"
#include "rule_sets.h"
#include "world_fixture.h"

extern "C" {
// The tests pass these functions straight to Brush or Spawn along with a class name, so no name
// table is needed here.
void func_wall_toggle(entvars_t *pev);
void func_conveyor(entvars_t *pev);
void func_rotating(entvars_t *pev);
void func_pendulum(entvars_t *pev);
void trigger_push(entvars_t *pev);
void trigger_teleport(entvars_t *pev);
void info_teleport_destination(entvars_t *pev);
void trigger_monsterjump(entvars_t *pev);
void func_friction(entvars_t *pev);
void func_ladder(entvars_t *pev);
void trigger_autosave(entvars_t *pev);
void trigger_endsection(entvars_t *pev);
}

namespace {

// The bit that marks a base velocity as given in the current frame. It tells a second push to add
// to the first one instead of replacing it.
enum { kBaseVelocitySet = 0x400000 };

// Answers yes when asked whether it is a net client, and is otherwise the plain fake player. The
// end-of-section test touches its trigger with one.
class CNetPlayer : public CFakePlayer {
 public:
  int IsNetClient() override { return 1; }
};

// Gives every brush the same 64-unit cube centred on the origin and hands touches straight to the
// game, so a mover need not really overlap a volume. Each test ends with a check that the sounds
// it caused were precached.
class BrushTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    host.brushModels["*1"] = {Vector(-32, -32, -32), Vector(32, 32, 32)};
    PrecacheWorldSounds();
  }
  // Game rules set by a test belong to the fixture from then on. They are deleted and the pointer
  // is cleared, so the next test starts without any; most tests set none, and deleting null does
  // nothing.
  void TearDown() override {
    ExpectEverySoundPrecached();
    delete g_pGameRules;
    g_pGameRules = nullptr;
  }
  edict_t *Brush(EntityFactoryFn factory, const char *classname, Keys keys) {
    keys.push_back({"model", "*1"});
    return Spawn(factory, classname, keys);
  }
  // Flags, move type and solidity are what the volumes sort by, so a caller states them all. The
  // flags replace whatever the new entity had.
  template <class T = CBaseEntity>
  T *Mover(const char *classname, int flags, int movetype, int solid = SOLID_BBOX) {
    T *mover = Make<T>(classname);
    mover->pev->flags = flags;
    mover->pev->movetype = movetype;
    mover->pev->solid = solid;
    return mover;
  }
  void Touch(edict_t *volume, CBaseEntity *other) { host.game().DispatchTouch(volume, other->edict()); }
  // Needs at least one recorded sound, as it reads the end of the list unchecked.
  const vt::host::EmittedSound &LastSound() const { return host.emittedSounds.back(); }
};

TEST_F(BrushTest, ToggleWallStartsOffAndSwitchesWithUse) {
  edict_t *wall = Brush(func_wall_toggle, "func_wall_toggle", {{"spawnflags", "1"}});
  EXPECT_EQ(wall->v.solid, SOLID_NOT);
  EXPECT_TRUE(wall->v.effects & EF_NODRAW);
  // Switching off a wall that is already off must change nothing; a use that simply toggled would
  // make it appear here.
  Object(wall)->Use(nullptr, nullptr, USE_OFF, 0);
  EXPECT_EQ(wall->v.solid, SOLID_NOT);
  Object(wall)->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(wall->v.solid, SOLID_BSP);
  EXPECT_FALSE(wall->v.effects & EF_NODRAW);
  EXPECT_TRUE(wall->v.flags & 0x2000000) << "a world brush";
}

// The speed is stored in sixteenths, high part in green and low part in blue, with red 1 for
// backwards. 100 x 16 = 1600 = 6 x 256 + 64, and -2.5 gives 40 with red set. A speed of 0 becomes
// 100, and 4096 shows that green may go past 255.
TEST_F(BrushTest, ConveyorPacksItsSpeedIntoTheRenderColour) {
  const struct {
    const char *speed;
    Vector colour;
  } kCases[] = {{"100", {0, 6, 64}}, {"-2.5", {1, 0, 40}}, {"0", {0, 6, 64}}, {"4096", {0, 256, 0}}};
  for (const auto &c : kCases) {
    edict_t *belt = Brush(func_conveyor, "func_conveyor", {{"speed", c.speed}});
    EXPECT_EQ(belt->v.rendercolor, c.colour) << c.speed;
    EXPECT_TRUE(belt->v.flags & 4) << "pushes what stands on it";
    Object(belt)->Use(nullptr, nullptr, USE_TOGGLE, 0);
    // Using the belt flips its direction, so red must be the opposite of what it was at spawn.
    EXPECT_EQ(belt->v.rendercolor.x, c.colour.x == 0 ? 1 : 0) << c.speed;
    Object(belt)->Use(nullptr, nullptr, USE_TOGGLE, 0);
    EXPECT_EQ(belt->v.rendercolor, c.colour) << "used twice: its first direction again";
  }
  // Flag 1 makes the belt only look as if it moves and flag 2 makes it not solid; 3 asks for both.
  edict_t *visual = Brush(func_conveyor, "func_conveyor", {{"spawnflags", "3"}});
  EXPECT_FALSE(visual->v.flags & 4);
  EXPECT_EQ(visual->v.solid, SOLID_NOT);
}

// A sound number at either end of what a whole number holds is no sound of
// the table: the fan turns silently.
TEST_F(BrushTest, AFanSoundNumberAtTheEndsOfTheWholeNumbersIsSilent) {
  for (const char *number : {"-2147483648", "2147483647"}) {
    edict_t *fan = Brush(func_rotating, "func_rotating", {{"sounds", number}});
    EXPECT_EQ(STRING(fan->v.noise3), std::string("common/null.wav")) << number;
  }
}

TEST_F(BrushTest, FanRampsItsPitchAndVolumeWithItsSpeed) {
  // Z axis, accelerating; a tenth of full speed gained per step.
  edict_t *fan = Brush(func_rotating, "func_rotating",
                       {{"spawnflags", "20"}, {"speed", "100"}, {"fanfriction", "10"}, {"Volume", "8"}, {"sounds", "2"}});
  EXPECT_EQ(STRING(fan->v.noise3), std::string("fans/fan2.wav"));
  // The sound starts at the lowest pitch, 30, since the fan isn't turning yet.
  Object(fan)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(LastSound().pitch, 30);
  RunSeconds(0.5f);
  EXPECT_FLOAT_EQ(fan->v.avelocity.z, 50);
  // Pitch climbs from 30 to 100 with speed, so half speed gives 30 + 70 / 2 = 65. Volume follows
  // the same share: half of the map's 8 tenths is 0.4.
  EXPECT_EQ(LastSound().pitch, 65);
  EXPECT_FLOAT_EQ(LastSound().volume, 0.4f);
  EXPECT_EQ(LastSound().flags, 0xC0);
  RunSeconds(0.5f);
  EXPECT_FLOAT_EQ(fan->v.avelocity.z, 100);
  EXPECT_EQ(LastSound().pitch, 100) << "at full speed";

  // Slowing from above full speed through exactly full: 99, not 100.
  fan->v.avelocity.z = 110;
  // The fan is turning, so this use slows it. One step takes off a tenth of full speed, 110 - 10 =
  // 100, which would come out as pitch 100.
  Object(fan)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  RunSeconds(0.1f);
  EXPECT_EQ(LastSound().pitch, 99);

  // No full speed: silent, never a NaN.
  edict_t *still = Brush(func_rotating, "func_rotating", {{"spawnflags", "20"}});
  // Spinning at 50 with a full speed of 0 makes the share of full speed a division by zero, the
  // case the pitch and volume must survive.
  still->v.avelocity.z = 50;
  // Leaves only this fan's sounds, as LastSound would otherwise return the first fan's.
  host.emittedSounds.clear();
  Object(still)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  RunSeconds(0.1f);
  ASSERT_FALSE(host.emittedSounds.empty());
  EXPECT_EQ(LastSound().volume, 0);
  EXPECT_EQ(LastSound().pitch, 30);
}

// Without the accelerating flag the fan is at full speed on the first use, but still slows in
// steps. Friction 25 takes a quarter of 100 per tenth of a second: 75, 50, 25, then rest.
TEST_F(BrushTest, PlainFanJumpsToFullSpeedAndSlowsWithFriction) {
  edict_t *fan = Brush(func_rotating, "func_rotating", {{"speed", "100"}, {"fanfriction", "25"}});
  Object(fan)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(fan->v.avelocity, Vector(0, 100, 0));
  Object(fan)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  RunSeconds(0.1f);
  EXPECT_FLOAT_EQ(fan->v.avelocity.y, 75);
  RunSeconds(0.5f);
  EXPECT_EQ(fan->v.avelocity, Vector(0, 0, 0));
  EXPECT_EQ(LastSound().flags, 0x20) << "stopped";
}

TEST_F(BrushTest, DampedPendulumComesToRestInItsMiddle) {
  edict_t *pendulum = Brush(func_pendulum, "func_pendulum",
                            {{"spawnflags", "1"}, {"distance", "90"}, {"speed", "100"}, {"damp", "500"}});
  RunSeconds(1.5f);  // its start is timed by the engine's clock but run on its own
  // Checked while it still swings, so that the rest found below is the work of the damping and not
  // of a pendulum that never started.
  EXPECT_NE(pendulum->v.avelocity, Vector(0, 0, 0));
  RunSeconds(5);
  EXPECT_EQ(pendulum->v.avelocity, Vector(0, 0, 0));
  // Half of the 90-degree swing from its starting angle of 0.
  EXPECT_EQ(pendulum->v.angles, Vector(0, 45, 0));
  EXPECT_EQ(pendulum->v.speed, 0);

  edict_t *armless = Brush(func_pendulum, "func_pendulum", {{"spawnflags", "1"}, {"speed", "100"}});
  RunSeconds(1);
  EXPECT_EQ(armless->v.avelocity, Vector(0, 0, 0)) << "no distance: never swings";
  // Without a use function, a trigger can't start it later either.
  EXPECT_EQ(Object(armless)->m_pfnUse, static_cast<USEPTR>(nullptr));
}

// A push volume adds to the base velocity, which lasts through the next frame and is then dropped.
// The push-once kind changes the velocity itself and removes itself.
TEST_F(BrushTest, OverlappingPushesAddUpForOneFrameAndPushOnceRemovesItself) {
  edict_t *first = Brush(trigger_push, "trigger_push", {{"speed", "100"}});
  // A pitch of -90 points straight up, so the two pushes fall on different axes and their sum
  // shows each one whole.
  edict_t *second = Brush(trigger_push, "trigger_push", {{"speed", "50"}, {"angles", "-90 0 0"}});
  EXPECT_NEAR(first->v.movedir.x, 1, 1e-6) << "no angles: yaw 360";
  CBaseEntity *crate = Mover("crate", 0, MOVETYPE_TOSS);
  Touch(first, crate);
  Touch(second, crate);
  EXPECT_NEAR(crate->pev->basevelocity.x, 100, 1e-3);
  EXPECT_NEAR(crate->pev->basevelocity.z, 50, 1e-3);
  EXPECT_TRUE(crate->pev->flags & kBaseVelocitySet);
  // Set only after both touches, because an entity with this move type isn't pushed at all, as the
  // first row below shows.
  crate->pev->movetype = MOVETYPE_NONE;  // holds still while frames pass
  host.runFrame();
  EXPECT_NEAR(crate->pev->basevelocity.x, 100, 1e-3) << "the frame after the push";
  host.runFrame();
  EXPECT_EQ(crate->pev->basevelocity, Vector(0, 0, 0));

  // Each row has a single reason to be refused: the first four a move type, the last two a
  // solidity on an entity that would otherwise be pushed.
  const struct {
    int movetype;
    int solid;
  } kUnpushed[] = {{MOVETYPE_NONE, SOLID_BBOX}, {MOVETYPE_PUSH, SOLID_BBOX}, {MOVETYPE_NOCLIP, SOLID_BBOX},
                   {MOVETYPE_FOLLOW, SOLID_BBOX}, {MOVETYPE_TOSS, SOLID_NOT}, {MOVETYPE_TOSS, SOLID_BSP}};
  for (const auto &c : kUnpushed) {
    CBaseEntity *thing = Mover("thing", 0, c.movetype, c.solid);
    Touch(first, thing);
    EXPECT_EQ(thing->pev->basevelocity, Vector(0, 0, 0)) << c.movetype << " " << c.solid;
  }

  edict_t *once = Brush(trigger_push, "trigger_push", {{"speed", "300"}, {"angles", "-90 0 0"}, {"spawnflags", "1"}});
  CBaseEntity *ball = Mover("ball", FL_ONGROUND, MOVETYPE_BOUNCE);
  Touch(once, ball);
  EXPECT_NEAR(ball->pev->velocity.z, 300, 1e-3);
  // An upward push has to lift the ball off the ground as well as give it speed.
  EXPECT_FALSE(ball->pev->flags & FL_ONGROUND);
  EXPECT_TRUE(Gone(once));
}

TEST_F(BrushTest, TeleportLandsPlayersOnTheirFeetAndFiltersWhoGoes) {
  edict_t *spot = Spawn(info_teleport_destination, "info_teleport_destination",
                        {{"targetname", "there"}, {"origin", "10 20 100"}, {"angles", "0 90 0"}});
  edict_t *teleport = Brush(trigger_teleport, "trigger_teleport", {{"target", "there"}});
  CFakePlayer *player = Mover<CFakePlayer>("player", FL_CLIENT | FL_ONGROUND, MOVETYPE_WALK);
  player->pev->mins = Vector(-16, -16, -36);
  player->pev->velocity = Vector(5, 5, 5);
  Touch(teleport, player);
  // The destination's z of 100, plus 36 so that the feet and not the middle land there, plus 1 to
  // clear the floor: 137.
  EXPECT_EQ(player->pev->origin, Vector(10, 20, 137));
  EXPECT_EQ(player->pev->v_angle, Vector(0, 90, 0));
  // The new view angles reach the client only with this set; otherwise his own view would override
  // them.
  EXPECT_EQ(player->pev->fixangle, 1);
  EXPECT_EQ(player->pev->velocity, Vector(0, 0, 0));
  EXPECT_FALSE(player->pev->flags & FL_ONGROUND);

  CBaseEntity *monster = Mover("monster_test", FL_MONSTER, MOVETYPE_STEP);
  Touch(teleport, monster);
  EXPECT_EQ(monster->pev->origin, Vector(0, 0, 0)) << "monsters need spawn flag 1";
  // Flag 1 lets monsters in and flag 2 keeps clients out, so 3 turns the plain teleport's filter
  // round.
  edict_t *monsters = Brush(trigger_teleport, "trigger_teleport", {{"target", "there"}, {"spawnflags", "3"}});
  Touch(monsters, monster);
  EXPECT_EQ(monster->pev->origin, Vector(10, 20, 101));
  // Moved away from the destination first, or a refused teleport would look the same as a second
  // one.
  player->pev->origin = Vector(0, 0, 0);
  Touch(monsters, player);
  EXPECT_EQ(player->pev->origin, Vector(0, 0, 0)) << "spawn flag 2 refuses clients";
  EXPECT_NE(spot, nullptr);
}

TEST_F(BrushTest, MonsterJumpTossesAtItsOwnSpeedAndSwitchesOff) {
  edict_t *pad = Brush(trigger_monsterjump, "trigger_monsterjump", {{"speed", "500"}, {"height", "20"}});
  CBaseEntity *monster = Mover("monster_test", FL_MONSTER | FL_ONGROUND, MOVETYPE_NONE);
  Touch(pad, Mover<CFakePlayer>("player", FL_CLIENT, MOVETYPE_WALK));
  EXPECT_EQ(pad->v.solid, SOLID_TRIGGER) << "players are not tossed";
  Touch(pad, monster);
  // The pad's own 200 forward and 150 up, not the 500 and 20 given as keys.
  EXPECT_NEAR(monster->pev->velocity.x, 200, 1e-3);
  EXPECT_NEAR(monster->pev->velocity.z, 150, 1e-3);
  // Raised one unit, so that the monster is clear of the ground when thrown.
  EXPECT_FLOAT_EQ(monster->pev->origin.z, 1);
  // The pad is still solid right after the toss and switches itself off in a think a tenth of a
  // second later.
  RunSeconds(0.1f);
  EXPECT_EQ(pad->v.solid, SOLID_NOT);

  edict_t *named = Brush(trigger_monsterjump, "trigger_monsterjump", {{"targetname", "pad"}});
  EXPECT_EQ(named->v.solid, SOLID_NOT) << "a named pad starts off";
  Object(named)->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(named->v.solid, SOLID_TRIGGER);
}

TEST_F(BrushTest, FrictionZoneAndLadderSetThemselvesUp) {
  edict_t *ice = Brush(func_friction, "func_friction", {{"modifier", "50"}});
  CBaseEntity *walker = Mover("walker", 0, MOVETYPE_STEP);
  CBaseEntity *grenade = Mover("grenade", 0, MOVETYPE_BOUNCE);
  // Both start from 1, so the modifier of 50 percent shows as 0.5 on the walker, and the bouncing
  // grenade must keep its 1.
  walker->pev->friction = grenade->pev->friction = 1;
  Touch(ice, walker);
  Touch(ice, grenade);
  EXPECT_FLOAT_EQ(walker->pev->friction, 0.5f);
  EXPECT_FLOAT_EQ(grenade->pev->friction, 1);
  EXPECT_EQ(ice->v.solid, SOLID_TRIGGER);

  edict_t *ladder = Brush(func_ladder, "func_ladder", {});
  EXPECT_EQ(ladder->v.skin, -16);
  EXPECT_EQ(ladder->v.solid, SOLID_NOT);
  EXPECT_EQ(ladder->v.movetype, MOVETYPE_PUSH);
  EXPECT_EQ(ladder->v.rendermode, 2);
  EXPECT_FALSE(ladder->v.effects & EF_NODRAW);
}

// The triggers are first tried by a monster, which must not use them up, then by a player, which
// removes them. Under multiplayer rules they must not outlive their own spawn.
TEST_F(BrushTest, AutosaveAndEndSectionActOnceAndNeverInDeathmatch) {
  edict_t *save = Brush(trigger_autosave, "trigger_autosave", {});
  Touch(save, Mover("monster_test", FL_MONSTER, MOVETYPE_STEP));
  console.execute();
  EXPECT_TRUE(console.log().empty());
  Touch(save, Mover<CFakePlayer>("player", FL_CLIENT, MOVETYPE_WALK));
  console.execute();
  // The host has no such command, so its complaint is the proof that the trigger queued exactly
  // one autosave.
  EXPECT_EQ(console.log(), std::vector<std::string>{"unknown command: autosave"});
  EXPECT_TRUE(Gone(save));

  edict_t *end = Brush(trigger_endsection, "trigger_endsection", {{"section", "_oem_end_logo"}});
  Object(end)->Use(Mover("monster_test", FL_MONSTER, MOVETYPE_STEP), nullptr, USE_TOGGLE, 0);
  EXPECT_TRUE(host.endedSections.empty());
  Touch(end, Mover<CNetPlayer>("player", FL_CLIENT, MOVETYPE_WALK));
  EXPECT_EQ(host.endedSections, std::vector<std::string>{"_oem_end_logo"});
  EXPECT_TRUE(Gone(end));

  // Installed last, since the checks above need a game without deathmatch rules. TearDown deletes
  // it.
  g_pGameRules = new CVeltaneMultiplay;
  for (EntityFactoryFn factory : {trigger_autosave, trigger_endsection}) {
    edict_t *e = Brush(factory, "trigger_autosave", {});
    // The spawn may give back nothing or an entity already on its way out. Null is tested first,
    // so Gone is asked only about a real one.
    EXPECT_TRUE(!e || Gone(e));
  }
}

}  // namespace

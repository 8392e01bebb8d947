// Trigger volumes touched by the host's own moves: a player's commands and a
// flying monster's motion.
#include "player_fixture.h"
#include "world_fixture.h"

extern "C" {
void trigger_once(entvars_t *pev);
void trigger_multiple(entvars_t *pev);
void trigger_hurt(entvars_t *pev);
void trigger_changelevel(entvars_t *pev);
void info_landmark(entvars_t *pev);
}

namespace {

class TriggerHostTest : public PlayerTest {
 protected:
  // gUses is static and outlives a test, so it is emptied before each one. The box pushed here is
  // the floor: its top is at z 0, which is why a player with an origin at z 36 stands on it.
  void SetUp() override {
    PlayerTest::SetUp();
    ToggleFixture::gUses.clear();
    host.worldBoxes.push_back({Vector(-1000, -1000, -64), Vector(1000, 1000, 0), CONTENTS_SOLID});
    // A volume ahead of the player, x 64..192.
    host.brushModels["*1"] = {Vector(64, -64, 0), Vector(192, 64, 128)};
    StartLevel(0);
  }

  // Takes the keys by value because the model key is added to them; the volume gets its bounds
  // from the box stored under that name in SetUp.
  edict_t *Volume(EntityFactoryFn factory, const char *classname, Keys keys) {
    keys.push_back({"model", "*1"});
    return SpawnWithKeys(host, factory, classname, keys);
  }

  // Placing an entity does not mark it as standing, so the ground flag is set by hand for the
  // first command to walk rather than fall.
  CBasePlayer *StandingPlayer(const Vector &origin) {
    CBasePlayer *player = Connect(1, "ann");
    UTIL_SetOrigin(player->pev, origin);
    player->pev->flags |= FL_ONGROUND;
    return player;
  }

  // A frame of the server and one command of the player in it.
  void Frames(int count, float forward = 0) {
    // The 100 ms of the command match the 0.1 s of the frame, so the player's time and the
    // server's advance together and ten rounds make one second.
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.forward_move = forward;
    for (int i = 0; i < count; ++i) {
      host.runFrame(0.1f);
      host.runCommand(1, cmd);
    }
  }
};

}  // namespace

TEST_F(TriggerHostTest, PlayerWalkingIntoAOnceVolumeFiresItOnce) {
  CUseRecorder *door = GetClassPtr(reinterpret_cast<CUseRecorder *>(&host.createEntity()->v));
  door->pev->targetname = host.allocString("door");
  edict_t *once = Volume(trigger_once, "trigger_once", {{"target", "door"}});
  CBasePlayer *player = StandingPlayer(Vector(0, 0, 36));
  Frames(20, 320);
  EXPECT_GT(player->pev->origin.x, 192) << "walked through the volume";
  ASSERT_EQ(ToggleFixture::gUses.size(), 1u);
  EXPECT_EQ(ToggleFixture::gUses[0].activator, player);
  EXPECT_TRUE(once->free);
}

TEST_F(TriggerHostTest, PlayerStandingInAHurtVolumeLosesTenTwiceASecond) {
  // The origin is already between x 64 and 192, so no movement is needed: the player's own
  // commands with no forward move must still touch the volume.
  CBasePlayer *player = StandingPlayer(Vector(128, 0, 36));
  Volume(trigger_hurt, "trigger_hurt", {{"damage", "20"}});
  // Ten frames are one second. Damage 20 costs 10 a hit, and two hits fit in, so 100 falls to 80.
  Frames(10);
  EXPECT_EQ(player->pev->health, 80);
}

TEST_F(TriggerHostTest, PlayerWalkingIntoAChangeLevelVolumeAsksForTheNextMap) {
  SpawnWithKeys(host, info_landmark, "info_landmark", {{"targetname", "hall"}});
  Volume(trigger_changelevel, "trigger_changelevel", {{"map", "second"}, {"landmark", "hall"}});
  StandingPlayer(Vector(0, 0, 36));
  // The near face is 64 units ahead. The host only notes the request in levelChange, so the same
  // level goes on running after it.
  Frames(10, 320);
  EXPECT_TRUE(host.levelChange.pending);
  EXPECT_EQ(host.levelChange.map, "second");
  EXPECT_EQ(host.levelChange.landmark, "hall");
}

TEST_F(TriggerHostTest, FlyingMonsterFiresAMultipleVolumeThatMonstersMay) {
  CUseRecorder *door = GetClassPtr(reinterpret_cast<CUseRecorder *>(&host.createEntity()->v));
  door->pev->targetname = host.allocString("door");
  // Spawn flag 1 admits monsters. The wait of 5 s is longer than the one second of flight, so the
  // touches of later frames cannot add a second use.
  Volume(trigger_multiple, "trigger_multiple", {{"target", "door"}, {"spawnflags", "1"}, {"wait", "5"}});
  CBaseEntity *flyer = GetClassPtr(reinterpret_cast<CBaseEntity *>(&host.createEntity()->v));
  flyer->pev->classname = host.allocString("monster_flyer");
  flyer->pev->flags = FL_MONSTER;
  flyer->pev->movetype = MOVETYPE_FLY;
  flyer->pev->solid = SOLID_BBOX;
  UTIL_SetSize(flyer->pev, Vector(-8, -8, 0), Vector(8, 8, 16));
  UTIL_SetOrigin(flyer->pev, Vector(0, 0, 32));
  // Ten frames at 200 units a second carry the origin from 0 to 200, just past the far face at
  // 192. No client is connected, so the touch has to come from the server's own motion of the
  // monster.
  flyer->pev->velocity = Vector(200, 0, 0);
  for (int i = 0; i < 10; ++i) host.runFrame(0.1f);
  EXPECT_GT(flyer->pev->origin.x, 192);
  ASSERT_EQ(ToggleFixture::gUses.size(), 1u);
  EXPECT_EQ(ToggleFixture::gUses[0].activator, flyer);
}

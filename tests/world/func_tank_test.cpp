// Mounted guns on maps loaded by the host: an automatic gun's turn within its
// limits and its firing, and a gun a player takes over at its controls with
// the use key, aims with his view and fires with his attack button until he
// steps away, dies or leaves.
#include <cmath>
#include <string>
#include <vector>

#include "map_player_fixture.h"
#include "player.h"
#include "weapons.h"

extern "C" {
void func_tank(entvars_t *pev);
void func_tanklaser(entvars_t *pev);
void func_tankrocket(entvars_t *pev);
void func_tankmortar(entvars_t *pev);
void func_tankcontrols(entvars_t *pev);
void env_laser(entvars_t *pev);
void info_target(entvars_t *pev);
void rpg_rocket(entvars_t *pev);
void env_explosion(entvars_t *pev);
void multisource(entvars_t *pev);
}

namespace {

const NamedFactory kTankFactories[] = {
    {"func_tank", func_tank},         {"func_tanklaser", func_tanklaser},       {"func_tankrocket", func_tankrocket},
    {"func_tankmortar", func_tankmortar}, {"func_tankcontrols", func_tankcontrols}, {"env_laser", env_laser},
    {"info_target", info_target},     {"rpg_rocket", rpg_rocket},               {"env_explosion", env_explosion},
    {"multisource", multisource},
};

constexpr float kFrame = 0.125f;  // exact in binary, so shot times add up exactly

// A gun at (64 0 64) facing +x, its controls just in front of a player at the
// origin, and a wall far ahead.
std::string Gun(const std::string &keys, const char *classname = "func_tank") {
  return std::string("{ \"classname\" \"") + classname +
         R"(" "targetname" "gun" "model" "*1" "origin" "64 0 64" "yawrate" "2000" "pitchrate" "2000" )" + keys +
         " }\n";
}
const char *const kControls = R"({ "classname" "func_tankcontrols" "model" "*2" "target" "gun" })";

class TankTest : public MapPlayerTest {
 protected:
  void SetUp() override {
    MapPlayerTest::SetUp();
    LinkFactories(kTankFactories);
    host.brushModels["*1"] = {Vector(-8, -8, -8), Vector(8, 8, 8)};
    host.brushModels["*2"] = {Vector(16, -16, 0), Vector(48, 16, 64)};
    host.worldBoxes.push_back({Vector(-2048, -2048, -64), Vector(2048, 2048, 0), CONTENTS_SOLID});
    host.worldBoxes.push_back({Vector(512, -2048, 0), Vector(600, 2048, 1024), CONTENTS_SOLID});
  }

  CBasePlayer *Gunner(int slot = 1, const Vector &at = Vector(0, 0, 36)) { return StandingPlayer(slot, at); }

  // One frame of the server with one command of each listed player.
  void Step(const std::vector<std::pair<int, int>> &buttons, const Vector &view = Vector(0, 0, 0)) {
    host.runFrame(kFrame);
    for (const auto &[slot, pressed] : buttons) {
      usercmd_s cmd{};
      cmd.msec = static_cast<unsigned char>(kFrame * 1000);
      cmd.buttons = static_cast<unsigned short>(pressed);
      cmd.view_angles[0] = view.x;
      cmd.view_angles[1] = view.y;
      host.runCommand(slot, cmd);
    }
  }
  void Idle(int frames, int slot = 1, int buttons = 0, const Vector &view = Vector(0, 0, 0)) {
    for (int i = 0; i < frames; ++i) Step({{slot, buttons}}, view);
  }
  void TakeOver(int slot = 1) {
    Idle(4, slot);  // the controls find their gun
    Step({{slot, IN_USE}});
    Step({{slot, 0}});
  }

  std::vector<Vector> TracerEnds() const {
    std::vector<Vector> ends;
    for (const auto &t : Sent("tracer")) ends.emplace_back(t.number("endx"), t.number("endy"), t.number("endz"));
    return ends;
  }
  edict_t *GunEdict() { return Named("gun"); }
};

}  // namespace

TEST_F(TankTest, AutomaticGunTurnsTowardThePlayerWithinItsLimitsAndFiresOnlyAtWhatItSees) {
  const struct {
    Vector player;
    float yaw, pitch;  // where the gun comes to rest
    bool fires;
  } kCases[] = {
      {Vector(364, 0, 36), 0, 0, true},      // ahead, eyes level with the gun
      {Vector(64, 300, 36), 30, 0, false},   // off to the side: held at the yaw limit, never in sight
      {Vector(364, 0, 600), 0, -20, true},      // high above: held at the pitch limit, still in sight
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.yaw);
    Load(Gun(R"("spawnflags" "1" "yawrange" "30" "pitchrange" "20" "yawtolerance" "5" "pitchtolerance" "5" )"
             R"("firerate" "4" "persistence" "1" "bullet" "1" "bullet_damage" "1" "target" "shot")"));
    ToggleFixture::gUses.clear();
    Listener("shot");
    CBasePlayer *player = Gunner(1, c.player);
    player->pev->takedamage = DAMAGE_NO;
    for (int i = 0; i < 40; ++i) host.runFrame(kFrame);
    edict_t *gun = GunEdict();
    EXPECT_NEAR(gun->v.angles.y, c.yaw, 0.5f);
    if (c.yaw == 0) { EXPECT_NEAR(gun->v.angles.x, c.pitch, 1); }
    EXPECT_EQ(!ToggleFixture::gUses.empty(), c.fires);
    EXPECT_EQ(!Sent("tracer").empty(), c.fires);
    NextLevel();
  }
}

TEST_F(TankTest, AutomaticGunFiresTheShotsItsRateOwesAndStopsWithoutPersistence) {
  for (const char *persistence : {"3", "0"}) {
    SCOPED_TRACE(persistence);
    Load(Gun(std::string(R"("spawnflags" "1" "yawrange" "180" "pitchrange" "60" "yawtolerance" "10" )") +
             R"("pitchtolerance" "10" "firerate" "5" "bullet" "2" "persistence" ")" + persistence + "\""));
    CBasePlayer *player = Gunner(1, Vector(364, 0, 36));
    player->pev->takedamage = DAMAGE_NO;
    for (int i = 0; i < 16; ++i) host.runFrame(kFrame);  // turned and firing
    messages.clear();
    for (int i = 0; i < 16; ++i) host.runFrame(kFrame);  // two seconds of fire
    // Thinks an eighth of a second apart owe a shot every second think; what
    // a shot leaves over of the fifth of a second is not carried.
    EXPECT_EQ(Sent("tracer").size(), persistence[0] == '0' ? 0u : 8u);
    NextLevel();
  }
}

TEST_F(TankTest, PlayerTakesTheGunAtItsControlsAimsItWithinItsLimitsAndFiresAtItsRate) {
  Load(Gun(R"("spawnflags" "32" "yawrange" "30" "pitchrange" "20" "firerate" "4" "bullet" "3" "rotatesound" "ambience/turretrot1.wav")") +
       kControls);
  CBasePlayer *player = Gunner();
  TakeOver();
  edict_t *gun = GunEdict();
  EXPECT_EQ(static_cast<CBaseEntity *>(player->m_pTank), CBaseEntity::Instance(gun));
  EXPECT_TRUE(player->m_iHideHUD & HIDEHUD_WEAPONS);
  EXPECT_TRUE(host.hasAlert("using TANK!\n"));

  Idle(16, 1, 0, Vector(-45, 90, 0));  // looks up and far to the left
  EXPECT_NEAR(gun->v.angles.y, 30, 0.5f);
  EXPECT_NEAR(gun->v.angles.x, -20, 0.5f);
  Idle(16, 1, 0, Vector(10, -10, 0));
  EXPECT_NEAR(gun->v.angles.y, -10, 0.5f);
  EXPECT_NEAR(gun->v.angles.x, 10, 0.5f);
  EXPECT_GE(messages.sounds.size(), 1u);  // the turn was heard

  messages.clear();
  Idle(16, 1, IN_ATTACK, Vector(10, -10, 0));  // two seconds
  EXPECT_EQ(Sent("tracer").size(), 8u);
  EXPECT_EQ(player->m_iWeaponVolume, 1000);
  Idle(16, 1, 0, Vector(10, -10, 0));
  EXPECT_EQ(Sent("tracer").size(), 8u) << "no shot without the button";
}

TEST_F(TankTest, ControlledGunScattersItsShotsByItsSpreadAndAnUnknownSpreadFiresStraight) {
  const struct {
    const char *spread;
    float widest;  // at most, on the wall 448 units ahead of the barrel
    bool scattered;
  } kCases[] = {{"0", 0, false}, {"2", 0.05f * 448, true}, {"4", 0.25f * 448, true}, {"5", 0, false},
                {"-1", 0, false}};
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.spread);
    Load(Gun(std::string(R"("spawnflags" "32" "yawrange" "30" "pitchrange" "20" "firerate" "8" "bullet" "1" )") +
             R"("firespread" ")" + c.spread + "\"") +
         kControls);
    Gunner();
    TakeOver();
    messages.clear();
    Idle(16, 1, IN_ATTACK);
    const auto ends = TracerEnds();
    ASSERT_EQ(ends.size(), 16u);
    float widest = 0;
    for (const Vector &end : ends) {
      EXPECT_NEAR(end.x, 512, 1);
      widest = std::fmax(widest, std::fmax(std::fabs(end.y), std::fabs(end.z - 64)));
    }
    EXPECT_LE(widest, c.widest + 1);
    EXPECT_EQ(widest > 1, c.scattered);
    NextLevel();
  }
}

TEST_F(TankTest, ControllerLetsGoWhenHeStepsAwayOrCarriesAWeapon) {
  const struct {
    const char *how;
    Vector moveTo;
    bool weapon;
  } kCases[] = {
      {"steps 30 units away", Vector(30, 0, 36), false},
      {"carries a weapon", Vector(0, 0, 36), true},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.how);
    Load(Gun(R"("spawnflags" "33" "yawrange" "180" "pitchrange" "20")") + kControls);
    CBasePlayer *player = Gunner();
    TakeOver();
    ASSERT_TRUE(player->m_pTank);
    Idle(2);
    EXPECT_TRUE(player->m_pTank) << "29 units away or less keeps it";
    UTIL_SetOrigin(player->pev, c.moveTo);
    if (c.weapon) player->pev->weaponmodel = host.allocString("models/p_9mmhandgun.mdl");
    Step({{1, 0}});
    EXPECT_FALSE(player->m_pTank);
    EXPECT_FALSE(player->m_iHideHUD & HIDEHUD_WEAPONS);
    EXPECT_TRUE(host.hasAlert("stopped using TANK\n"));
    EXPECT_GT(GunEdict()->v.nextthink, 0) << "an active gun goes back to its own aim";
    NextLevel();
  }
}

TEST_F(TankTest, SecondPlayerNeitherTakesNorFreesAHeldGunAndAGunnerWhoLeavesFreesIt) {
  Load(Gun(R"("spawnflags" "32" "yawrange" "30" "pitchrange" "20")") + kControls);
  CBasePlayer *first = Gunner(1);
  CBasePlayer *second = Gunner(2, Vector(0, 10, 36));
  TakeOver(1);
  ASSERT_TRUE(first->m_pTank);
  Step({{1, 0}, {2, IN_USE}});
  Step({{1, 0}, {2, 0}});
  EXPECT_TRUE(first->m_pTank);
  EXPECT_FALSE(second->m_pTank);

  host.disconnectClient(1);
  Step({{2, IN_USE}});
  EXPECT_TRUE(second->m_pTank) << "the gun is free once its gunner left";
}

TEST_F(TankTest, GunRemovedByTheMapHandsItsGunnerBackHisWeapons) {
  Load(Gun(R"("spawnflags" "32" "yawrange" "30" "pitchrange" "20")") + kControls);
  CBasePlayer *player = Gunner();
  TakeOver();
  ASSERT_TRUE(player->m_pTank);
  UTIL_Remove(CBaseEntity::Instance(GunEdict()));
  Idle(2);
  EXPECT_FALSE(player->m_pTank);
  EXPECT_FALSE(player->m_iHideHUD & HIDEHUD_WEAPONS);
}

TEST_F(TankTest, MasterKeepsPlayersOffTheGunUntilItIsTriggered) {
  Load(Gun(R"("spawnflags" "32" "yawrange" "30" "pitchrange" "20" "master" "key")") + kControls +
       R"({ "classname" "multisource" "targetname" "key" })"
       R"({ "classname" "info_target" "targetname" "lever" "target" "key" })");
  CBasePlayer *player = Gunner();
  TakeOver();
  EXPECT_FALSE(player->m_pTank);
  CBaseEntity *lever = NamedObject("lever");
  NamedObject("key")->Use(lever, lever, USE_ON, 0);
  Step({{1, IN_USE}});
  EXPECT_TRUE(player->m_pTank);
}

TEST_F(TankTest, ControlsWithoutAGunSayWhichAndStayInert) {
  Load(R"({ "classname" "func_tankcontrols" "model" "*2" "target" "nothing" })");
  Gunner();
  TakeOver();
  EXPECT_TRUE(host.hasAlert("No tank nothing\n"));
}

TEST_F(TankTest, MortarGunPutsOneBlastWhereItsShellLandsPerShotAndRocketGunLaunchesRockets) {
  Load(Gun(R"("spawnflags" "32" "yawrange" "30" "pitchrange" "20" "firerate" "2" "iMagnitude" "80")",
           "func_tankmortar") +
       kControls);
  Gunner();
  TakeOver();
  Idle(8, 1, IN_ATTACK);  // one second
  const auto blasts = Sent("explosion");
  ASSERT_EQ(blasts.size(), 2u);
  EXPECT_NEAR(blasts[0].number("x"), 512, 80);
  NextLevel();

  Load(Gun(R"("spawnflags" "32" "yawrange" "30" "pitchrange" "20" "firerate" "2")", "func_tankrocket") + kControls);
  Gunner();
  TakeOver();
  Idle(1, 1, IN_ATTACK);
  const auto rockets = OfClass("rpg_rocket");
  ASSERT_EQ(rockets.size(), 1u);
  EXPECT_EQ(rockets[0]->v.owner, GunEdict());
  EXPECT_GT(rockets[0]->v.velocity.x, 0);
}

// An automatic rocket gun fires the rockets due since its last think as one
// volley; a volley that finds the entity table full stops at the first rocket
// it cannot make, and the gun fires again once there is room.
TEST_F(TankTest, ARocketVolleyStopsAtTheFirstRocketTheFullTableRefuses) {
  Load(Gun(R"("spawnflags" "1" "yawrange" "30" "pitchrange" "20" "yawtolerance" "5" "pitchtolerance" "5" )"
           R"("firerate" "100" "persistence" "1")",
           "func_tankrocket"));
  CBasePlayer *player = Gunner(1, Vector(364, 0, 36));
  player->pev->takedamage = DAMAGE_NO;
  for (int i = 0; i < 40 && OfClass("rpg_rocket").empty(); ++i) host.runFrame(kFrame);
  ASSERT_FALSE(OfClass("rpg_rocket").empty()) << "the gun fires at the player";
  std::vector<edict_t *> filler;
  while (edict_t *e = host.createEntity()) filler.push_back(e);
  host.clearAlerts();
  host.runFrame(kFrame);  // twelve rockets due
  int refused = 0;
  for (const auto &alert : host.alerts()) refused += alert.text == "no free entity slot\n";
  EXPECT_EQ(refused, 1);
  for (edict_t *e : filler) host.freeEntity(e);
  const size_t before = OfClass("rpg_rocket").size();
  host.runFrame(kFrame);
  EXPECT_GT(OfClass("rpg_rocket").size(), before);
}

TEST_F(TankTest, LaserGunFlashesItsLaserAtTheAimAndWithoutOneRemovesItself) {
  Load(Gun(R"("spawnflags" "32" "yawrange" "30" "pitchrange" "20" "firerate" "2" "laserentity" "beam")",
           "func_tanklaser") +
       kControls + R"({ "classname" "env_laser" "targetname" "beam" "texture" "sprites/laserbeam.spr" })");
  edict_t *laser = Named("beam");
  EXPECT_TRUE(laser->v.effects & EF_NODRAW) << "off until the gun fires";
  Gunner();
  TakeOver();
  Step({{1, IN_ATTACK}});
  EXPECT_FALSE(laser->v.effects & EF_NODRAW);
  EXPECT_NEAR(laser->v.angles.x, 512, 1) << "its end on the wall ahead";
  Idle(4);
  EXPECT_TRUE(laser->v.effects & EF_NODRAW) << "off again after the shot";
  NextLevel();

  Load(Gun(R"("laserentity" "none")", "func_tanklaser"));
  EXPECT_EQ(Named("gun"), nullptr);
  EXPECT_TRUE(host.hasAlert("Laser tank with no env_laser!\n"));
}

TEST_F(TankTest, FireRateOutsideItsRangeStillEndsEachThinkWithAFewShots) {
  const struct {
    const char *rate;
    size_t fewest, most;  // shots in two seconds of the button held
  } kCases[] = {{"0", 2, 2}, {"-3", 2, 2}, {"1e30", 16, 32}};  // at the top rate a frame owes 1 + 0.01 x 100
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.rate);
    Load(Gun(std::string(R"("spawnflags" "32" "yawrange" "30" "pitchrange" "20" "bullet" "1" "firerate" ")") + c.rate +
             "\"") +
         kControls);
    Gunner();
    TakeOver();
    messages.clear();
    Idle(16, 1, IN_ATTACK);
    EXPECT_GE(Sent("tracer").size(), c.fewest);
    EXPECT_LE(Sent("tracer").size(), c.most);
    NextLevel();
  }

  // An automatic gun owes its shots by the time since the last: a rate past
  // any real gun's is held where a think's shots stay countable.
  Load(Gun(R"("spawnflags" "1" "yawrange" "180" "pitchrange" "60" "yawtolerance" "10" "pitchtolerance" "10" )"
           R"("persistence" "5" "bullet" "1" "firerate" "1e30")"));
  CBasePlayer *player = Gunner(1, Vector(364, 0, 36));
  player->pev->takedamage = DAMAGE_NO;
  for (int i = 0; i < 12; ++i) host.runFrame(kFrame);
  messages.clear();
  host.runFrame(kFrame);
  EXPECT_GT(Sent("tracer").size(), 0u);
  EXPECT_LE(Sent("tracer").size(), 13u);  // an eighth of a second at 100 a second
}

TEST_F(TankTest, GunnerWhoDiesLetsGoOfTheGun) {
  Load(Gun(R"("spawnflags" "32" "yawrange" "30" "pitchrange" "20")") + kControls);
  CBasePlayer *player = Gunner();
  TakeOver();
  ASSERT_TRUE(player->m_pTank);
  player->TakeDamage(player->pev, player->pev, 500, DMG_BLAST);
  EXPECT_FALSE(player->m_pTank);
  EXPECT_FALSE(player->m_iHideHUD & HIDEHUD_WEAPONS);
  CBasePlayer *next = Gunner(2, Vector(0, 8, 36));
  Step({{2, IN_USE}});
  EXPECT_TRUE(next->m_pTank);
}

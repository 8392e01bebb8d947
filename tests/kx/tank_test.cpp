// Mounted guns of the framework as a level with a player runs them: the enemy
// a gun picks by its class, firing on its own, under a player's control
// through tank controls and in scripted tank sequences, and the proxies
// through which a gun's shots and a breakable's hits place effects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "func_tank.h"
#include "kx_fixture.h"

extern "C" void func_tank(entvars_t *pev);
extern "C" void func_tankmortar(entvars_t *pev);
extern "C" void func_tankcontrols(entvars_t *pev);
extern "C" void scripted_tanksequence(entvars_t *pev);
extern "C" void func_breakable(entvars_t *pev);
extern "C" void monster_target(entvars_t *pev);
extern "C" void func_tanklaser(entvars_t *pev);
extern "C" void env_laser(entvars_t *pev);

namespace {

constexpr unsigned short kAttack = 1;  // IN_ATTACK
constexpr unsigned short kUse = 32;    // IN_USE

class KxTankTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["func_tank"] = func_tank;
    factories["func_tankmortar"] = func_tankmortar;
    factories["func_tankcontrols"] = func_tankcontrols;
    factories["scripted_tanksequence"] = scripted_tanksequence;
    factories["func_breakable"] = func_breakable;
    factories["monster_target"] = monster_target;
    host.brushModels["*1"] = {Vector(-8, -8, -8), Vector(8, 8, 8)};
    // The breakable: a wall 200 units along x from the guns, its middle at
    // the guns' height.
    host.brushModels["*2"] = {Vector(184, -64, -1000), Vector(216, 96, -900)};
    host.brushModels["*3"] = {Vector(-64, -64, -1000), Vector(64, 64, -900)};
    host.worldBoxes.push_back({Vector(-2048, -2048, -1100), Vector(2048, 2048, -1000)});
  }

  // A gun at (0, y, -950) looking along x, quick to turn.
  static Keys Gun(const char *name, Keys extra = {}, float y = 0) {
    Keys keys{{"classname", "func_tank"}, {"targetname", name}, {"model", "*1"},
              {"origin", "0 " + std::to_string(static_cast<int>(y)) + " -950"},
              {"yawrate", "1000"}, {"pitchrate", "1000"}, {"yawrange", "180"}, {"pitchrange", "60"},
              {"bullet", "1"}, {"bullet_damage", "1"}, {"firerate", "2"}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  }
  // A wall that counts the bullets hitting it ("hit") and is a target of
  // monster class 7.
  static Keys Wall() {
    return {{"classname", "func_breakable"}, {"targetname", "wall"}, {"model", "*2"}, {"health", "1000"},
            {"whenhit", "hit"}, {"m_iClass", "7"}};
  }
  static Keys Controls(const char *frags = "0") {
    return {{"classname", "func_tankcontrols"}, {"targetname", "controls"}, {"model", "*3"}, {"target", "gun"},
            {"frags", frags}};
  }
  static Keys Sequence(Keys extra) {
    Keys keys{{"classname", "scripted_tanksequence"}, {"targetname", "seq"}, {"m_iszEntity", "gun"},
              {"target", "done"}, {"netname", "timedout"}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  }

  void Level(std::vector<Keys> entities) {
    for (const char *name : {"hit", "shot", "done", "timedout", "muzzle"}) entities.push_back(Recorder(name));
    StartWithPlayer(std::move(entities));
    Player()->pev->origin = Vector(0, -100, -964);
    g_engfuncs.set_origin(Player()->edict(), Player()->pev->origin);
  }

  CBasePlayer *Player() { return static_cast<CBasePlayer *>(CBaseEntity::Instance(host.edict(1))); }
  CFuncTank *GunNamed(const char *name) { return static_cast<CFuncTank *>(Named(name)); }
  std::vector<CFuncTank *> Guns() {
    std::vector<CFuncTank *> guns;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "func_tank"); e;
         e = UTIL_FindEntityByClassname(e, "func_tank"))
      guns.push_back(static_cast<CFuncTank *>(e));
    return guns;
  }
  static int Uses(const char *name) {
    int n = 0;
    for (const KxUse &use : CKxRecorder::sUses) n += use.name == name;
    return n;
  }
  static const KxUse *LastUse(const char *name) {
    const KxUse *last = nullptr;
    for (const KxUse &use : CKxRecorder::sUses)
      if (use.name == name) last = &use;
    return last;
  }

  void EndLevel() {
    host.disconnectClient(1);
    host.endLevel();
    host.clearLevel();
    CKxRecorder::sUses.clear();
  }

  // A frame with the player's command holding `buttons`.
  void Frame(unsigned short buttons = 0) {
    host.runFrame(0.1f);
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.buttons = buttons;
    host.runCommand(1, cmd);
  }
  void Frames(int n, unsigned short buttons = 0) {
    for (int i = 0; i < n; ++i) Frame(buttons);
  }
};

// Gun classes choose by their table: class 0 only players, 11 no players;
// equal hatred goes to the nearer; the search covers a cube of "maxRange"
// (512 when 0); dead candidates are skipped.
TEST_F(KxTankTest, AGunChoosesTheEnemyItsClassHatesMost) {
  Level({Gun("gun"), Wall()});
  CFuncTank *gun = GunNamed("gun");
  CBaseEntity *wall = Named("wall");
  ASSERT_NE(gun, nullptr);
  ASSERT_NE(wall, nullptr);
  EXPECT_EQ(wall->Classify(), 7);
  const struct {
    int tankClass;
    float maxRange;
    bool playerDead;
    CBaseEntity *best;
  } cases[] = {
      {0, 0, false, Player()}, {11, 0, false, wall},     {4, 0, false, Player()},  // the player is nearer
      {11, 150, false, nullptr}, {0, 0, true, nullptr}, {2, 0, false, nullptr},  // a class without a row
  };
  for (const auto &c : cases) {
    gun->m_iTankClass = c.tankClass;
    gun->m_maxRange = c.maxRange;
    Player()->pev->health = c.playerDead ? 0 : 100;
    EXPECT_EQ(gun->BestVisibleEnemy(), c.best) << c.tankClass << " " << c.maxRange;
  }
}

// Two targets by the gun, the first the search meets and the second, each
// with its class and distance along x: a hatred (2) beats a dislike (1)
// however near, a dislike alone is still chosen, and of two hated alike the
// nearer is chosen whichever comes first. The player is dead, out of it.
TEST_F(KxTankTest, AGunPrefersHatredThenTheNearer) {
  Level({Gun("gun", {{"m_iClass", "4"}}),
         {{"classname", "monster_target"}, {"targetname", "first"}, {"origin", "100 0 -950"}},
         {{"classname", "monster_target"}, {"targetname", "second"}, {"origin", "200 0 -950"}}});
  CFuncTank *gun = GunNamed("gun");
  CBaseEntity *first = Named("first");
  CBaseEntity *second = Named("second");
  ASSERT_TRUE(gun && first && second);
  ASSERT_LT(first->entindex(), second->entindex());
  Player()->pev->health = 0;
  const struct {
    float firstClass;
    float firstX;
    float secondClass;
    float secondX;
    CBaseEntity *best;
  } cases[] = {
      {7, 300, 7, 200, second},  // hated alike: the nearer, met second
      {7, 200, 7, 300, first},
      {7, 300, 3, 100, first},   // a nearer dislike does not displace a hatred
      {3, 100, 7, 300, second},
      {3, 100, 6, 50, first},    // a dislike and a class the gun ignores
      {6, 100, 6, 50, nullptr},
  };
  for (const auto &c : cases) {
    first->pev->frags = c.firstClass;
    second->pev->frags = c.secondClass;
    UTIL_SetOrigin(first->pev, Vector(c.firstX, 0, -950));
    UTIL_SetOrigin(second->pev, Vector(c.secondX, 0, -950));
    EXPECT_EQ(gun->BestVisibleEnemy(), c.best) << c.firstClass << "@" << c.firstX << " " << c.secondClass << "@"
                                               << c.secondX;
  }
  Player()->pev->health = 100;
}

// An active gun turns to the enemy it picked and fires when aimed; each
// bullet hitting the breakable fires its "whenhit" with the hit proxy, placed
// at the hit, as the activator. A target closer than "minRange" leaves the
// gun turning as it was, without firing.
TEST_F(KxTankTest, AnActiveGunTurnsToItsEnemyAndItsHitsReachTheProxy) {
  Level({Gun("gun", {{"spawnflags", "1"}, {"m_iClass", "11"}, {"angles", "0 90 0"}, {"yawtolerance", "2"},
                     {"pitchtolerance", "2"}, {"persistence", "1"}}),
         Wall()});
  CFuncTank *gun = GunNamed("gun");
  Frames(25);
  EXPECT_NEAR(gun->pev->angles.y, 4.57, 0.1);  // toward the wall's middle, 16 units aside
  ASSERT_GT(Uses("hit"), 0);
  const KxUse *hit = LastUse("hit");
  ASSERT_NE(hit->activator, nullptr);
  EXPECT_STREQ(STRING(hit->activator->pev->classname), "info_target");
  EXPECT_NEAR(hit->activator->pev->origin.x, 184, 0.5);
  EXPECT_GT(hit->activator->pev->velocity.x, 0.99);

  gun->m_minRange = 5000;
  gun->pev->avelocity = Vector(0, 7, 0);
  const int hits = Uses("hit");
  Frames(3);
  EXPECT_EQ(gun->pev->avelocity, Vector(0, 7, 0));
  EXPECT_EQ(Uses("hit"), hits);
}

// A laser gun's shot trips its laser's target on what crosses it: the wall
// the gun fires at, let through by the laser's class filter, is the
// activator.
TEST_F(KxTankTest, ALaserGunsShotTripsItsLasersTarget) {
  factories["func_tanklaser"] = func_tanklaser;
  factories["env_laser"] = env_laser;
  Keys gun = Gun("gun", {{"spawnflags", "1"}, {"m_iClass", "11"}, {"angles", "0 90 0"}, {"yawtolerance", "2"},
                         {"pitchtolerance", "2"}, {"persistence", "1"}, {"laserentity", "beam"}});
  gun[0].second = "func_tanklaser";
  Level({gun, Wall(),
         {{"classname", "env_laser"}, {"targetname", "beam"}, {"texture", "sprites/laserbeam.spr"},
          {"target", "tripped"}, {"netname", "func_breakable"}},
         Recorder("tripped")});
  Frames(25);
  ASSERT_GT(Uses("tripped"), 0);
  EXPECT_STREQ(STRING(LastUse("tripped")->activator->pev->classname), "func_breakable");
}

// A player at the controls commands every gun they name: two guns of one
// name fire together, each shot one bullet, no more often than "firerate"
// (2 a second) allows. Walking out of the radius releases him, weapon or none.
TEST_F(KxTankTest, ControlledGunsFireOncePerIntervalUntilThePlayerWalksAway) {
  Level({Gun("gun"), Gun("gun", {}, 40), Wall(), Controls()});
  CBaseEntity *controls = Named("controls");
  CBasePlayer *player = Player();
  ASSERT_EQ(player->m_pActiveItem, nullptr);
  controls->Use(player, player, USE_TOGGLE, 0);
  ASSERT_EQ(static_cast<CBaseEntity *>(player->m_pTank), controls);
  EXPECT_EQ(controls->GetState(), STATE_ON);
  EXPECT_TRUE(player->m_iHideHUD & HIDEHUD_WEAPONS);
  for (CFuncTank *gun : Guns()) EXPECT_EQ(static_cast<CBaseEntity *>(gun->m_pControls), controls);
  // A spread index beyond the table, as a damaged save may restore it, fires
  // as the narrowest cone.
  Guns()[0]->m_spread = 9;

  Frames(20, kAttack);
  EXPECT_EQ(Uses("hit"), 8);  // 4 shots in 2 seconds from each gun

  player->pev->origin.x += 31;
  g_engfuncs.set_origin(player->edict(), player->pev->origin);
  Frame();
  EXPECT_EQ(static_cast<CBaseEntity *>(player->m_pTank), nullptr);
  EXPECT_FALSE(player->m_iHideHUD & HIDEHUD_WEAPONS);
  EXPECT_EQ(controls->GetState(), STATE_OFF);
  for (CFuncTank *gun : Guns()) EXPECT_EQ(static_cast<CBaseEntity *>(gun->m_pControls), nullptr);
  const int hits = Uses("hit");
  Frames(10, kAttack);
  EXPECT_EQ(Uses("hit"), hits);
}

// The radius ("frags", 30 when 0) holds the player by his distance from
// where he took control; -1 holds him anywhere until the controls are used
// off.
TEST_F(KxTankTest, TheControlsRadiusDecidesWhenThePlayerLetsGo) {
  const struct {
    const char *frags;
    float moved;
    bool held;
  } cases[] = {{"0", 29, true}, {"0", 31, false}, {"50", 45, true}, {"-1", 1000, true}};
  for (const auto &c : cases) {
    Level({Gun("gun"), Controls(c.frags)});
    CBaseEntity *controls = Named("controls");
    controls->Use(Player(), Player(), USE_ON, 0);
    Player()->pev->origin.x += c.moved;
    g_engfuncs.set_origin(Player()->edict(), Player()->pev->origin);
    Frames(2);
    EXPECT_EQ(controls->GetState() == STATE_ON, c.held) << c.frags << " " << c.moved;
    if (c.held) {
      controls->Use(Player(), Player(), USE_OFF, 0);
      EXPECT_EQ(static_cast<CBaseEntity *>(Player()->m_pTank), nullptr) << c.frags;
    }
    EndLevel();
  }
}

// A press of the use key lets go of the controls wherever the player stands.
TEST_F(KxTankTest, TheUseKeyLetsGoOfTheControls) {
  Level({Gun("gun"), Controls("-1")});
  CBaseEntity *controls = Named("controls");
  controls->Use(Player(), Player(), USE_ON, 0);
  ASSERT_EQ(static_cast<CBaseEntity *>(Player()->m_pTank), controls);
  Frames(3);
  EXPECT_EQ(controls->GetState(), STATE_ON);
  Frame(kUse);
  EXPECT_EQ(static_cast<CBaseEntity *>(Player()->m_pTank), nullptr);
  EXPECT_EQ(controls->GetState(), STATE_OFF);
  EXPECT_EQ(static_cast<CBaseEntity *>(GunNamed("gun")->m_pControls), nullptr);
  EXPECT_FALSE(Player()->m_iHideHUD & HIDEHUD_WEAPONS);
}

// Shots go only while the fire master allows; each fires "m_iszLocusFire"
// with the fire proxy, kept at the barrel's tip, as the activator.
TEST_F(KxTankTest, TheFireMasterHoldsShotsAndTheFireProxyStandsAtTheBarrel) {
  Level({Gun("gun", {{"firemaster", "lock"}, {"m_iszLocusFire", "muzzle"}, {"barrel", "24"}}), Wall(), Controls(),
         Recorder("lock")});
  auto *lock = static_cast<CKxRecorder *>(Named("lock"));
  lock->state = STATE_OFF;
  Named("controls")->Use(Player(), Player(), USE_ON, 0);
  Frames(10, kAttack);
  EXPECT_EQ(Uses("hit"), 0);
  EXPECT_EQ(Uses("muzzle"), 0);
  lock->state = STATE_ON;
  Frames(10, kAttack);
  EXPECT_GT(Uses("hit"), 0);
  ASSERT_GT(Uses("muzzle"), 0);
  CBaseEntity *proxy = LastUse("muzzle")->activator;
  ASSERT_NE(proxy, nullptr);
  EXPECT_NEAR(proxy->pev->origin.x, 24, 1e-3);
  EXPECT_NEAR(proxy->pev->origin.z, -950, 1e-3);
}

// A gun's laser spot, hidden when the gun is switched off, stays hidden
// until it is switched on; a controllable gun ignores uses from triggers.
TEST_F(KxTankTest, TheLaserSpotStaysHiddenWhileTheGunIsOff) {
  Level({Gun("gun", {{"spawnflags", "65"}}), Gun("fixed", {{"spawnflags", "33"}}), Wall()});
  CFuncTank *gun = GunNamed("gun");
  Frames(12);
  CBaseEntity *spot = gun->m_pSpot;
  ASSERT_NE(spot, nullptr);
  EXPECT_FALSE(spot->pev->effects & EF_NODRAW);
  gun->Use(nullptr, nullptr, USE_OFF, 0);
  Frames(5);
  EXPECT_TRUE(spot->pev->effects & EF_NODRAW);
  gun->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_FALSE(spot->pev->effects & EF_NODRAW);

  CFuncTank *fixed = GunNamed("fixed");
  fixed->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_TRUE(fixed->pev->spawnflags & SF_TANK_ACTIVE);
}

// Turn 2, until 1, shoot 1: the gun turns to the sequence, ends once it
// faces it, fires one shot while stopping and then the sequence's target;
// the sequence goes.
TEST_F(KxTankTest, ASequenceEndsFacingWithOneShot) {
  Level({Gun("gun", {{"angles", "0 90 0"}, {"target", "shot"}}), Wall(),
         Sequence({{"origin", "200 0 -950"}, {"m_iTurn", "2"}, {"m_iUntil", "1"}, {"m_iShoot", "1"}})});
  CFuncTank *gun = GunNamed("gun");
  CBaseEntity *sequence = Named("seq");
  sequence->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(sequence->GetState(), STATE_ON);
  EXPECT_EQ(static_cast<CBaseEntity *>(gun->m_pSequence), sequence);
  Frames(30);
  EXPECT_NEAR(gun->pev->angles.y, 0, 0.1);
  EXPECT_EQ(Uses("shot"), 1);
  EXPECT_EQ(Uses("hit"), 1);
  EXPECT_EQ(Uses("done"), 1);
  EXPECT_EQ(Uses("timedout"), 0);
  EXPECT_EQ(Named("seq"), nullptr);
  EXPECT_EQ(static_cast<CBaseEntity *>(gun->m_pSequence), nullptr);
  EXPECT_EQ(gun->pev->avelocity, Vector(0, 0, 0));
}

// A sequence aiming at an enemy until it dies, firing from the start: the
// map removes the enemy midway, which ends the sequence as a death would,
// and nothing reads the removed entity.
TEST_F(KxTankTest, ASequenceWhoseEnemyIsRemovedEnds) {
  Level({Gun("gun", {{"target", "shot"}}), Wall(),
         Sequence({{"m_iTurn", "3"}, {"m_iUntil", "2"}, {"m_iShoot", "2"}, {"m_iszEnemy", "wall"},
                   {"spawnflags", "2"}})});
  CFuncTank *gun = GunNamed("gun");
  CBaseEntity *sequence = Named("seq");
  sequence->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(static_cast<CBaseEntity *>(gun->m_pSequenceEnemy), Named("wall"));
  Frames(20);
  EXPECT_GT(Uses("shot"), 0);
  EXPECT_EQ(Uses("done"), 0);
  UTIL_Remove(Named("wall"));
  Frames(3);
  EXPECT_EQ(Uses("done"), 1);
  EXPECT_EQ(sequence->GetState(), STATE_OFF);
  EXPECT_EQ(static_cast<CBaseEntity *>(gun->m_pSequence), nullptr);
  const int shots = Uses("shot");
  Frames(10);
  EXPECT_EQ(Uses("shot"), shots);
}

// Until 1 with shoot 3 ends on facing without a shot (the end comes before
// fire is enabled); without an end condition, shoot 3 fires from the moment
// the gun faces its aim and goes on.
TEST_F(KxTankTest, FiringOnceFacingDependsOnTheEndCondition) {
  for (const char *until : {"1", "0"}) {
    Level({Gun("gun", {{"angles", "0 90 0"}, {"target", "shot"}}), Wall(),
           Sequence({{"origin", "200 0 -950"}, {"m_iTurn", "2"}, {"m_iUntil", until}, {"m_iShoot", "3"},
                     {"spawnflags", "2"}})});
    Named("seq")->Use(nullptr, nullptr, USE_TOGGLE, 0);
    Frames(12);  // the gun takes over after a second
    EXPECT_EQ(Uses("shot"), 0) << until;
    Frames(20);
    const bool endsFacing = until[0] == '1';
    EXPECT_EQ(Uses("done"), endsFacing ? 1 : 0) << until;
    EXPECT_EQ(Uses("shot") > 1, !endsFacing) << until;
    EXPECT_EQ(Named("seq")->GetState(), endsFacing ? STATE_OFF : STATE_ON) << until;
    EndLevel();
  }
}

// The arcs of a gun moving with a parent turn with the parent: a controller
// looking along x cannot take the gun beyond its yaw range around the
// parent's new heading.
TEST_F(KxTankTest, AGunsArcsTurnWithItsParent) {
  Level({{{"classname", "info_movewith"}, {"targetname", "base"}, {"origin", "0 0 -950"}},
         Gun("gun", {{"movewith", "base"}, {"yawrange", "30"}}), Controls()});
  CFuncTank *gun = GunNamed("gun");
  ASSERT_EQ(gun->m_pMoveWith, Named("base"));
  Named("base")->pev->angles = Vector(0, 90, 0);
  Named("controls")->Use(Player(), Player(), USE_ON, 0);
  Frames(20);
  EXPECT_NEAR(gun->pev->angles.y, 60, 0.5);
}

// Used again while running, a sequence stops at once and fires neither its
// target nor its time-out target; "m_iActive" 3 leaves the gun switched the
// other way. A sequence naming a gun of another class is refused.
TEST_F(KxTankTest, ASequenceUsedAgainStopsQuietlyAndTogglesTheGun) {
  for (bool active : {true, false}) {
    Level({Gun("gun", {{"spawnflags", active ? "1" : "0"}}), Sequence({{"m_iActive", "3"}})});
    CFuncTank *gun = GunNamed("gun");
    CBaseEntity *sequence = Named("seq");
    sequence->Use(nullptr, nullptr, USE_TOGGLE, 0);
    ASSERT_EQ(sequence->GetState(), STATE_ON);
    Frames(3);
    sequence->Use(nullptr, nullptr, USE_TOGGLE, 0);
    Frame();
    EXPECT_EQ(Uses("done") + Uses("timedout"), 0);
    EXPECT_EQ(Named("seq"), nullptr);
    EXPECT_EQ((gun->pev->spawnflags & SF_TANK_ACTIVE) != 0, !active) << active;
    EndLevel();
  }

  Level({{{"classname", "func_tankmortar"}, {"targetname", "gun"}, {"model", "*1"}}, Sequence({})});
  host.clearAlerts();
  Named("seq")->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_TRUE(host.hasAlert("Invalid or missing tank \"gun\" for scripted_tanksequence!\n"));
  EXPECT_EQ(Named("seq")->GetState(), STATE_OFF);
}

}  // namespace

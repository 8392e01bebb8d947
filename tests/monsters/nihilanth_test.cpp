// The final boss in its shaft: the ring of spheres that heals it, the phases
// the sphere count and the recharge points lead it through, the blows that
// count and the ones that do not, its death; and its balls: circling,
// dissipating, zapping and teleporting.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "monsters_fixture.h"
#include "nihilanth.h"
#include "skilldata.h"
#include "weapons.h"

namespace {

constexpr float kFull = 800;  // sk_nihilanth_health1 of the level

class NihilanthTest : public MonsterLevel {
 protected:
  static MapKeys Named(const char *classname, const char *name, const Vector &at) {
    return {{"classname", classname}, {"targetname", name}, {"origin", Text(at)}};
  }

  // The boss between two height markers, with the given map entities more.
  CNihilanth *StartBoss(const std::vector<MapKeys> &more = {}, const Vector &player = Vector(700, 0, 37)) {
    std::vector<MapKeys> map = {{{"classname", "monster_nihilanth"}, {"origin", "0 0 200"}},
                                Named("info_target", "n_min", Vector(0, 0, 150)),
                                Named("info_target", "n_max", Vector(0, 0, 300))};
    map.insert(map.end(), more.begin(), more.end());
    player_ = StartLevel(map, player);
    Frames(2);
    return All<CNihilanth>("monster_nihilanth").at(0);
  }

  std::vector<CNihilanthHVR *> Balls() { return All<CNihilanthHVR>("nihilanth_energy_ball"); }

  static int Occupied(CNihilanth *boss) {
    return static_cast<int>(std::count_if(std::begin(boss->m_hSphere), std::end(boss->m_hSphere),
                                          [](const EHANDLE &h) { return h.Get() != nullptr; }));
  }

  int Heard(const std::string &prefix) const {
    int n = 0;
    for (const auto &sound : messages.sounds) n += sound.sample.rfind(prefix, 0) == 0 && sound.volume > 0;
    return n;
  }

  // A ball of the boss's, made as the boss makes them.
  CNihilanthHVR *BallOf(CNihilanth *boss, const Vector &at) {
    CBaseEntity *made = CBaseEntity::Create("nihilanth_energy_ball", at, Vector(0, 0, 0), boss->edict());
    return static_cast<CNihilanthHVR *>(made);
  }

  // A traced blow from the player, as a bullet lands.
  void Hit(CNihilanth *boss, float damage, int hitGroup, entvars_t *inflictor = nullptr) {
    ClearMultiDamage();
    TraceResult tr{};
    tr.hit = boss->edict();
    tr.end_position = boss->pev->origin + Vector(20, 0, 40);
    tr.hit_group = hitGroup;
    boss->TraceAttack(player_->pev, damage, Vector(-1, 0, 0), &tr, DMG_BULLET);
    ApplyMultiDamage(inflictor ? inflictor : player_->pev, player_->pev);
  }

  CBasePlayer *player_ = nullptr;
};

// Twenty spheres grow out of the boss and circle it at a flat speed of 200;
// a hurt boss absorbs one a think for a twentieth of its health each, no
// more than it needs, and each absorbed sphere spirals off and fades.
TEST_F(NihilanthTest, TheRingHealsTheBossOneSpherePerThink) {
  CNihilanth *boss = StartBoss();
  ASSERT_EQ(Balls().size(), 20u);
  ASSERT_EQ(Occupied(boss), 20);
  Frames(10);
  for (CNihilanthHVR *sphere : Balls()) {
    EXPECT_EQ(sphere->pev->movetype, MOVETYPE_NOCLIP);
    EXPECT_NEAR(sphere->pev->velocity.Length2D(), 200, 0.01f);
    EXPECT_LE(std::fabs(sphere->pev->velocity.z), 220.0f);
  }

  boss->TakeDamage(player_->pev, player_->pev, 200, DMG_BULLET);
  EXPECT_EQ(boss->pev->health, kFull - 200);
  for (int think = 1; think <= 5; ++think) {
    Frames(1);
    EXPECT_EQ(boss->pev->health, kFull - 200 + 40 * think);
    EXPECT_EQ(Occupied(boss), 20 - think);
  }
  Frames(3);
  EXPECT_EQ(boss->pev->health, kFull) << "healed no further than full";
  EXPECT_EQ(Occupied(boss), 15);
  const auto beams = messages.decodedNamed("beam entities");
  ASSERT_EQ(beams.size(), 5u) << "one draining beam per absorbed sphere";
  EXPECT_EQ(beams[0].integer("end"), boss->entindex() + 4096);

  // Scale 2 grows by 0.1 a think; it goes at the first think past 5.
  Frames(30);
  EXPECT_EQ(Balls().size(), 20u - 5u) << "still fading";
  Frames(3);
  EXPECT_EQ(Balls().size(), 15u) << "faded away";
}

// With its ring whole and its health full it never looks for a recharge
// point; once the spheres are spent it looks for one level after another,
// and with none left it opens up and glows.
TEST_F(NihilanthTest, SpentSpheresWithoutRechargePointsOpenTheBoss) {
  CNihilanth *boss = StartBoss();
  Frames(50);
  EXPECT_EQ(AlertCount("nihilanth can't find n_recharger1\n"), 0) << "a whole ring needs no recharge";
  EXPECT_EQ(boss->m_iLevel, 1);

  boss->TakeDamage(player_->pev, player_->pev, 5000, DMG_BULLET);
  EXPECT_EQ(boss->pev->health, 1) << "no blow takes the last point outside the exposed phase";
  for (int frame = 0; frame < 300 && boss->m_irritation < 2; ++frame) Frames(1);
  for (int level = 1; level <= 9; ++level)
    EXPECT_EQ(AlertCount("nihilanth can't find n_recharger" + std::to_string(level) + "\n"), 1) << level;
  EXPECT_EQ(boss->m_irritation, 2);
  EXPECT_EQ(boss->m_iLevel, 10);

  for (int frame = 0; frame < 40 && !boss->m_hBall.Get(); ++frame) Frames(1);
  CBaseEntity *glow = boss->m_hBall;
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->pev->aiment, boss->edict());
  EXPECT_EQ(glow->pev->movetype, MOVETYPE_FOLLOW);
  const auto lights = messages.decodedNamed("entity light");
  EXPECT_TRUE(std::any_of(lights.begin(), lights.end(), [&](const auto &light) {
    return light.integer("entity") == boss->entindex() + 4096 && light.integer("life") == 200;
  }));
}

// A recharge point of the current level draws the boss to its height; there
// it fires the level's draw target once and makes spheres until the ring is
// whole again.
TEST_F(NihilanthTest, ARechargePointRefillsTheRing) {
  CNihilanth *boss = StartBoss({Named("info_target", "n_recharger1", Vector(300, 0, 250))});
  boss->TakeDamage(player_->pev, player_->pev, 5000, DMG_BULLET);
  Frames(20);
  CBaseEntity *recharger = boss->m_hRecharger;
  ASSERT_NE(recharger, nullptr) << "health below half sends it to recharge";
  EXPECT_STREQ(STRING(recharger->pev->targetname), "n_recharger1");

  for (int frame = 0; frame < 800 && boss->m_hRecharger.Get(); ++frame) Frames(1);
  EXPECT_EQ(boss->m_hRecharger.Get(), nullptr) << "the recharge ended";
  EXPECT_EQ(Occupied(boss), 20);
  EXPECT_GE(boss->pev->health, kFull);
  EXPECT_LT(boss->pev->health, kFull + kFull / 20) << "healed by twentieths while below full";
  EXPECT_EQ(AlertCount("fireing n_draw1\n"), 1);
  EXPECT_GE(Heard("X/x_recharge"), 1);
  EXPECT_EQ(boss->m_iLevel, 1) << "a level advances only when it has no point";
  EXPECT_NEAR(boss->pev->origin.z, 250, 128);
}

struct BlowCase {
  const char *what;
  int phase;
  int hitGroup;
  float damage;
  bool ownBall;
  float health;   // after the blow, from full
  int phaseAfter;
  bool bleeds;
};

const BlowCase kBlows[] = {
    {"its own ball", 1, 1, 50, true, kFull, 1, true},
    {"a blow beyond its health", 1, 1, 5000, false, 1, 1, true},
    {"a blow equal to its health", 1, 1, kFull, false, 1, 1, true},
    {"the soft spot for 2 while open", 2, 2, 2, false, kFull - 2, 2, true},
    {"the soft spot for 3 while open", 2, 2, 3, false, kFull - 3, 3, false},
    {"elsewhere while exposed", 3, 1, 5, false, kFull - 5, 2, true},
    {"the soft spot while exposed, beyond its health", 3, 2, 5000, false, 1 - 5000, 3, false},
};

class NihilanthBlowTest : public NihilanthTest, public ::testing::WithParamInterface<BlowCase> {};

TEST_P(NihilanthBlowTest, OnlyTheExposedSoftSpotKills) {
  const BlowCase &c = GetParam();
  CNihilanth *boss = StartBoss();
  boss->m_irritation = c.phase;
  CNihilanthHVR *ball = c.ownBall ? BallOf(boss, Vector(0, 0, 100)) : nullptr;
  messages.clear();
  Hit(boss, c.damage, c.hitGroup, ball ? ball->pev : nullptr);
  EXPECT_EQ(boss->pev->health, c.health);
  EXPECT_EQ(boss->m_irritation, c.phaseAfter);
  EXPECT_EQ(messages.decodedNamed("blood stream").size(), c.bleeds ? 1u : 0u);
  if (c.health == 1) { EXPECT_EQ(Heard("X/x_"), 0) << "no pain sound"; }
}

INSTANTIATE_TEST_SUITE_P(Blows, NihilanthBlowTest, ::testing::ValuesIn(kBlows));

// Killed in its exposed phase it rises to the top marker, throwing lightning
// and green balls, and fires the death target there; it never gibs.
TEST_F(NihilanthTest, DiesRisingToTheTopAndFiresTheDeathTarget) {
  CNihilanth *boss = StartBoss({Named("env_sprite", "n_dead", Vector(0, 0, 0))});
  CBaseEntity *deathTarget = UTIL_FindEntityByTargetname(nullptr, "n_dead");
  ASSERT_NE(deathTarget, nullptr);
  ASSERT_TRUE(deathTarget->pev->effects & EF_NODRAW) << "a named sprite waits for its use";
  boss->m_irritation = 3;
  Hit(boss, 5000, 2);
  ASSERT_LE(boss->pev->health, 0);

  for (int frame = 0; frame < 400 && boss->pev->deadflag != DEAD_DEAD; ++frame) Frames(1);
  EXPECT_EQ(boss->pev->deadflag, DEAD_DEAD);
  EXPECT_NEAR(boss->pev->origin.z, 300, 16);
  EXPECT_FALSE(deathTarget->pev->effects & EF_NODRAW) << "the death target was used";
  EXPECT_EQ(Heard("X/x_die1.wav"), 1);
  EXPECT_FALSE(messages.decodedNamed("beam entity point").empty()) << "lightning";

  Frames(5);
  ASSERT_FALSE(All("monster_nihilanth").empty()) << "the map takes it away, not itself";
  const auto balls = Balls();
  EXPECT_TRUE(std::any_of(balls.begin(), balls.end(), [](CNihilanthHVR *ball) {
    return ball->pev->velocity.z == 600 && ball->pev->scale == 1;
  })) << "green balls thrown upward";
}

// A zap ball speeds up by a fifth each twentieth of a second up to 2000 and
// strikes its enemy from within 256 for the zap's damage.
TEST_F(NihilanthTest, AZapBallSpeedsUpAndStrikes) {
  CNihilanth *boss = StartBoss({}, Vector(900, 0, 37));
  CNihilanthHVR *ball = BallOf(boss, Vector(-800, 0, 60));
  ball->ZapInit(player_);
  const int ballIndex = ball->entindex();
  EHANDLE held;
  held = ball;
  float speed = ball->pev->velocity.Length();
  EXPECT_NEAR(speed, 200, 0.01f);
  const float health = player_->pev->health;
  for (int frame = 0; frame < 100 && held.Get(); ++frame) {
    host.runFrame(0.05f);
    if (!held.Get() || player_->pev->health < health) break;
    const float now = ball->pev->velocity.Length();
    if (now == speed) continue;  // no think this frame
    EXPECT_LT(speed, 2000) << "no faster once at 2000";
    EXPECT_NEAR(now, speed * 1.2f, 0.5f);
    speed = now;
  }
  EXPECT_GE(speed, 2000) << "at full speed when it struck";
  EXPECT_EQ(player_->pev->health, health - gSkillData.sk_nihilanth_zap);
  const auto beams = messages.decodedNamed("beam entity point");
  ASSERT_FALSE(beams.empty());
  EXPECT_EQ(beams.back().integer("entity"), ballIndex);
  EXPECT_EQ(Heard("weapons/electro4.wav"), 1);
}

// A volley throws a pair of zap balls per 0.2 s of its second; a think that
// comes late throws every pair that came due meanwhile, all at once.
TEST_F(NihilanthTest, ALateThinkThrowsEveryBallPairThatCameDue) {
  CNihilanth *boss = StartBoss();
  boss->m_hEnemy = player_;
  boss->m_posTarget = player_->pev->origin;
  const size_t ring = Balls().size();
  boss->m_flShootTime = gpGlobals->time;
  boss->m_flShootEnd = gpGlobals->time + 1;
  host.runFrame(0.5f);
  std::vector<CNihilanthHVR *> zaps;
  for (CNihilanthHVR *ball : Balls())
    if (ball->pev->movetype == MOVETYPE_FLY) zaps.push_back(ball);
  EXPECT_EQ(Balls().size(), ring + 6);
  ASSERT_EQ(zaps.size(), 6u) << "the pairs due at 0, 0.2 and 0.4 s";
  for (CNihilanthHVR *zap : zaps) EXPECT_EQ(static_cast<CBaseEntity *>(zap->m_hEnemy), player_);
  Frames(10);
  EXPECT_NEAR(boss->m_flShootTime, boss->m_flShootEnd, 1e-4f) << "five pairs in all";
}

// A teleport ball that reaches its enemy uses the level's target on him; one
// that hits a wall calls in an ally at the nearest ground node there.
TEST_F(NihilanthTest, TeleportBallsCarryTheEnemyOffOrSummonAllies) {
  CNihilanth *boss = StartBoss({Named("env_sprite", "n_leaving1", Vector(0, 0, 0))}, Vector(600, 0, 37));
  CBaseEntity *leaving = UTIL_FindEntityByTargetname(nullptr, "n_leaving1");
  CNihilanthHVR *arriving = BallOf(boss, Vector(0, 0, 60));
  arriving->pev->velocity = Vector(100, 0, 0);
  arriving->TeleportInit(boss, player_, leaving, nullptr);
  for (int frame = 0; frame < 60 && (leaving->pev->effects & EF_NODRAW); ++frame) Frames(1);
  EXPECT_FALSE(leaving->pev->effects & EF_NODRAW) << "used on arrival";

  CNihilanthHVR *missing = BallOf(boss, Vector(-1000, 10, 60));
  missing->TeleportInit(boss, player_, nullptr, nullptr);
  host.scriptedLongs.push_back(1);  // a slave, not a flyer
  missing->Touch(CBaseEntity::Instance(static_cast<edict_t *>(nullptr)));
  const auto slaves = All("monster_alien_slave");
  ASSERT_EQ(slaves.size(), 1u);
  EXPECT_EQ(slaves[0]->pev->origin.x, -768) << "the ground node nearest the wall";
  EXPECT_EQ(static_cast<CBaseEntity *>(boss->m_hFriend[0]), slaves[0]);
  EXPECT_EQ(Heard("debris/beamstart7.wav"), 1);
}

// The boss holds its spheres by handle: a sphere removed by something else
// frees its slot, whatever takes that entity slot next is no sphere of its,
// and the next emission fills the slot again. Names and frame counts from a
// damaged save stay inside their fields.
TEST_F(NihilanthTest, SpheresAreHeldByHandleAndSavesAreBounded) {
  NameHandlers({{"_ZN10CNihilanth12StartupThinkEv", HandlerAddress(&CNihilanth::StartupThink)},
                {"_ZN10CNihilanth9HuntThinkEv", HandlerAddress(&CNihilanth::HuntThink)},
                {"_ZN10CNihilanth10CommandUseEP11CBaseEntityS1_8USE_TYPEf", HandlerAddress(&CNihilanth::CommandUse)},
                {"_ZN13CNihilanthHVR10HoverThinkEv", HandlerAddress(&CNihilanthHVR::HoverThink)},
                {"_ZN13CNihilanthHVR11BounceTouchEP11CBaseEntity", HandlerAddress(&CNihilanthHVR::BounceTouch)}});
  CNihilanth *boss = StartBoss();
  CBaseEntity *gone = boss->m_hSphere[7];
  host.freeEntity(gone->edict());
  edict_t *other = host.createEntity();
  other->v.classname = host.allocString("info_target");
  EXPECT_EQ(boss->m_hSphere[7].Get(), nullptr);
  boss->m_hRecharger = boss;
  EXPECT_TRUE(boss->EmitSphere());
  boss->m_hRecharger = nullptr;
  EXPECT_EQ(Occupied(boss), 20);
  EXPECT_NE(boss->m_hSphere[7].Get(), other);
  host.freeEntity(other);

  std::memset(boss->m_szDeadUse, 'x', sizeof(boss->m_szDeadUse));
  for (CNihilanthHVR *sphere : Balls()) sphere->m_nFrames = 0;
  SaveAndRestore();
  if (HasFatalFailure()) return;

  boss = All<CNihilanth>("monster_nihilanth").at(0);
  EXPECT_EQ(std::strlen(boss->m_szDeadUse), sizeof(boss->m_szDeadUse) - 1);
  EXPECT_EQ(Occupied(boss), 20);
  std::vector<Vector> before;
  for (CNihilanthHVR *sphere : Balls()) before.push_back(sphere->pev->origin);
  Frames(3);
  const auto spheres = Balls();
  ASSERT_EQ(spheres.size(), before.size());
  for (size_t i = 0; i < spheres.size(); ++i) {
    EXPECT_NE(spheres[i]->pev->origin, before[i]) << "circles on";
    EXPECT_EQ(spheres[i]->pev->frame, 0) << "a frame count below one is one frame";
  }
  EXPECT_EQ(Occupied(boss), 20) << "the restored ring is the boss's own";
  entvars_t *world = &INDEXENT(0)->v;
  boss->TakeDamage(world, world, 100, DMG_BULLET);
  Frames(1);
  EXPECT_EQ(boss->pev->health, kFull - 100 + 40) << "hunts on, healing from its ring";
}

// Idle it attacks no one, not even a player in its reach; the map's use
// starts the fight.
TEST_F(NihilanthTest, ItFightsOnlyOnceTheMapUsesIt) {
  CNihilanth *boss = StartBoss({}, Vector(150, 0, 37));
  const int attack1 = boss->LookupSequence("attack1");
  const int attack2 = boss->LookupSequence("attack2");
  auto Attacks = [&](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      Frames(1);
      if (boss->pev->sequence == attack1 || boss->pev->sequence == attack2) return true;
    }
    return false;
  };
  EXPECT_FALSE(Attacks(50));
  boss->Use(player_, player_, USE_ON, 0);
  EXPECT_TRUE(Attacks(100));
}

// A player who slips behind it is struck only once it has turned to face
// him: its first attack it starts facing the player.
TEST_F(NihilanthTest, ItStrikesOnlyWhatItFaces) {
  CNihilanth *boss = StartBoss({}, Vector(-150, 0, 37));
  Frames(60);  // idle, it turns to the player
  UTIL_SetOrigin(player_->pev, Vector(150, 0, 37));
  boss->Use(player_, player_, USE_ON, 0);
  const int attack1 = boss->LookupSequence("attack1");
  const int attack2 = boss->LookupSequence("attack2");
  int attacks = 0;
  for (int frame = 0; frame < 600 && attacks == 0; ++frame) {
    Frames(1);
    if (boss->pev->sequence != attack1 && boss->pev->sequence != attack2) continue;
    ++attacks;
    UTIL_MakeVectors(Vector(0, boss->pev->angles.y, 0));
    const Vector toPlayer = player_->pev->origin - boss->pev->origin;
    EXPECT_GT(DotProduct(gpGlobals->forward, Vector(toPlayer.x, toPlayer.y, 0)), 0)
        << "attacked at frame " << frame << " facing yaw " << boss->pev->angles.y;
  }
  EXPECT_EQ(attacks, 1) << "it turns and strikes";
}

}  // namespace

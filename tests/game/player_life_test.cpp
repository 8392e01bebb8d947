// A connected player's life: drowning and recovering, time-based damage, the
// suit's voice, falls, armour, death, the death think and respawn.
#include <string>
#include <vector>

#include "player_fixture.h"
#include "rule_sets.h"
#include "sentences.h"
#include "skilldata.h"
#include "weapons.h"

extern "C" void info_intermission(entvars_t *pev);

namespace {

constexpr int kSuit = static_cast<int>(1u << 31);

// Story rules whose falls hurt a fixed amount.
class FallingRules : public CVeltaneRules {
 public:
  float FlPlayerFallDamage(CBasePlayer *) override { return 25; }
};

class PlayerLifeTest : public PlayerTest {
 protected:
  void TearDown() override {
    SENTENCEG_Clear();
    PlayerTest::TearDown();
  }

  CBasePlayer *Ready(float deathmatch = 0) {
    StartLevel(deathmatch);
    AddSpot(deathmatch ? "info_player_deathmatch" : "info_player_start", "0 0 0");
    CBasePlayer *player = Connect(1, "ann");
    player->UpdateClientData();
    return player;
  }
  void At(float time) { gpGlobals->time = time; }
};

TEST_F(PlayerLifeTest, DrowningHurtsThreeFourFiveThenSurfacingGivesItBack) {
  CBasePlayer *player = Ready();
  player->pev->armorvalue = 100;  // drowning goes past armour
  player->pev->waterlevel = 3;
  player->pev->watertype = CONTENTS_WATER;
  player->pev->air_finished = 0;
  player->pev->pain_finished = 0;

  // Frames of 0.1 s for a little over four seconds.
  std::vector<float> blows;
  for (int frame = 0; frame <= 42; ++frame) {
    At(20 + frame * 0.1f);
    const float before = player->pev->health;
    player->WaterMove();
    if (player->pev->health != before) blows.push_back(before - player->pev->health);
  }
  EXPECT_EQ(blows, (std::vector<float>{3, 4, 5, 5}));
  EXPECT_EQ(player->m_idrowndmg, 17);
  EXPECT_EQ(player->pev->armorvalue, 100);
  EXPECT_EQ(player->pev->health, 83);

  // Surfacing trades the drowning bit for the recovery bit; each 2-second
  // step then gives back up to 10 until all 17 are restored.
  At(30);
  player->pev->waterlevel = 0;
  player->WaterMove();
  EXPECT_TRUE(player->m_bitsDamageType & 0x80000);
  EXPECT_FALSE(player->m_bitsDamageType & DMG_DROWN);
  std::vector<float> health;
  for (float t = 32; t <= 42; t += 2) {
    At(t);
    player->CheckTimeBasedDamage();
    health.push_back(player->pev->health);
  }
  EXPECT_EQ(health, (std::vector<float>{93, 100, 100, 100, 100, 100}));
  EXPECT_EQ(player->m_idrownrestored, 17);
}

TEST_F(PlayerLifeTest, PoisonRunsSixStepsOrThreeWithAnAntidote) {
  const struct {
    int antidotes;
    int steps_of_damage;
    int antidotes_left;
  } cases[] = {{0, 6, 0}, {1, 3, 0}};
  for (const auto &c : cases) {
    CBasePlayer *player = Ready();
    player->m_rgItems[2] = c.antidotes;
    player->m_bitsDamageType = 0x20000;
    player->m_tbdPrev = 0;
    int steps = 0;
    for (float t = 10; t < 40; t += 2) {
      At(t);
      const float before = player->pev->health;
      player->CheckTimeBasedDamage();
      if (player->pev->health < before) {
        EXPECT_EQ(before - player->pev->health, 2);
        ++steps;
      }
      At(t + 1);  // less than a step later: nothing
      player->CheckTimeBasedDamage();
    }
    EXPECT_EQ(steps, c.steps_of_damage) << c.antidotes;
    EXPECT_EQ(player->m_rgItems[2], c.antidotes_left);
    EXPECT_FALSE(player->m_bitsDamageType & 0x20000);
    host.disconnectClient(1);
  }
}

TEST_F(PlayerLifeTest, SuitQueueRepeatsNothingWithinItsTimeAndOverwritesTheOldest) {
  host.files.addFile("sound/sentences.txt", "HEV_A0 a\nHEV_B0 b\nHEV_C0 c\nHEV_D0 d\nHEV_E0 e\nHEV_F0 f\n");
  SENTENCEG_Init();
  ASSERT_EQ(gcallsentences, 6);
  CBasePlayer *player = Ready();
  player->pev->weapons |= kSuit;
  ASSERT_TRUE(player->HasSuit());
  At(50);

  for (int i = 0; i < 10; ++i) player->SetSuitUpdate("!HEV_B0", 0, 30);
  EXPECT_EQ(player->m_rgSuitPlayList[0], 1);
  EXPECT_EQ(player->m_rgSuitPlayList[1], 0) << "queued once";
  EXPECT_EQ(player->m_iSuitPlayNext, 1);
  EXPECT_FLOAT_EQ(player->m_flSuitUpdate, 50.1f);

  for (const char *name : {"!HEV_C0", "!HEV_D0", "!HEV_E0", "!HEV_F0"}) player->SetSuitUpdate(name, 0, 0);
  EXPECT_EQ(player->m_rgSuitPlayList[0], 5) << "the fifth entry took the oldest place";
  EXPECT_EQ(player->m_rgSuitPlayList[1], 2);
  EXPECT_EQ(player->m_iSuitPlayNext, 1);

  // Without the suit nothing is queued.
  player->pev->weapons &= ~kSuit;
  player->SetSuitUpdate("!HEV_C0", 0, 0);
  EXPECT_EQ(player->m_iSuitPlayNext, 1);
}

// Hurt by poison below three quarters of its health, the suit says it needs
// medical attention; below a half it warns of its wounds now and then.
TEST_F(PlayerLifeTest, PoisonBelowThreeQuartersHealthMakesTheSuitWarn) {
  host.files.addFile("sound/sentences.txt", "HEV_A0 a\nHEV_HLTH1 b\nHEV_DMG7 c\n");
  SENTENCEG_Init();
  const struct {
    float health;
    int said;  // sentence queued within the blows
  } cases[] = {{60, 1}, {40, 2}};
  for (const auto &c : cases) {
    CBasePlayer *player = Ready();
    player->pev->weapons |= kSuit;
    At(50);
    bool said = false;
    for (int blow = 0; blow < 40 && !said; ++blow) {
      player->pev->health = c.health;
      player->TakeDamage(VARS(INDEXENT(0)), VARS(INDEXENT(0)), 2, DMG_POISON);
      for (int entry : player->m_rgSuitPlayList) said = said || entry == c.said;
    }
    EXPECT_TRUE(said) << c.health;
    host.disconnectClient(1);
  }
}

TEST_F(PlayerLifeTest, FallsHurtOnlyAbove580UnitsASecond) {
  for (const float speed : {580.0f, 581.0f}) {
    CBasePlayer *player = Ready();
    delete g_pGameRules;
    g_pGameRules = new FallingRules;
    player->pev->flags |= FL_ONGROUND;
    player->m_flFallVelocity = speed;
    player->pev->punchangle.x = 7;
    player->PostThink();
    EXPECT_EQ(player->pev->health, speed > 580 ? 75 : 100) << speed;
    EXPECT_EQ(player->pev->punchangle.x, speed > 580 ? 0 : 7) << speed;
    EXPECT_EQ(player->m_flFallVelocity, 0);
    host.disconnectClient(1);
  }
}

TEST_F(PlayerLifeTest, ArmourTakesItsShareByTheRules) {
  const struct {
    float deathmatch;
    float armour;
    int type;
    float health_after, armour_after;
  } cases[] = {
      {0, 100, DMG_BULLET, 80, 60},  // a fifth gets through, armour pays twice the rest's half
      {0, 10, DMG_BULLET, 20, 0},    // too little armour: it absorbs what it can
      {1, 100, DMG_BLAST, 80, 20},   // multiplayer blasts wear armour one to one
      {0, 100, DMG_FALL, 0, 100},    // falls ignore armour
  };
  for (const auto &c : cases) {
    CBasePlayer *player = Ready(c.deathmatch);
    player->pev->health = 100;
    player->pev->armorvalue = c.armour;
    edict_t *world = host.edict(0);
    player->TakeDamage(&world->v, &world->v, 100, c.type);
    EXPECT_EQ(player->pev->health, c.health_after) << c.type;
    EXPECT_EQ(player->pev->armorvalue, c.armour_after) << c.type;
    EXPECT_EQ(player->pev->punchangle.x, -2);
    host.disconnectClient(1);
  }
}

TEST_F(PlayerLifeTest, HitGroupsScaleTheDamageBeforeArmour) {
  CBasePlayer *player = Ready();
  const skilldata_t saved = gSkillData;
  gSkillData.sk_player_head = 3;
  gSkillData.sk_player_leg = 0.5f;
  const struct {
    int group;
    float damage;
  } cases[] = {{1, 30}, {6, 5}, {0, 10}, {9, 10}};
  for (const auto &c : cases) {
    ClearMultiDamage();
    TraceResult tr{};
    tr.hit_group = c.group;
    player->TraceAttack(&host.edict(0)->v, 10, Vector(1, 0, 0), &tr, DMG_BULLET);
    EXPECT_EQ(gMultiDamage.total, c.damage) << c.group;
    EXPECT_EQ(player->m_LastHitGroup, c.group);
  }
  ClearMultiDamage();
  gSkillData = saved;
}

TEST_F(PlayerLifeTest, KilledGibsOnlyBelowMinusForty) {
  for (const float health : {-40.0f, -41.0f}) {
    CBasePlayer *player = Ready();
    player->pev->health = health;
    player->Killed(&host.edict(0)->v, GIB_NORMAL);
    const bool gibbed = health < -40;
    EXPECT_EQ((player->pev->effects & EF_NODRAW) != 0, gibbed) << health;
    EXPECT_EQ(player->pev->deadflag, DEAD_DYING);
    EXPECT_EQ(player->pev->movetype, MOVETYPE_TOSS);
    EXPECT_EQ(player->pev->nextthink > 0, !gibbed) << "a gibbed player gets no death think";
    host.disconnectClient(1);
  }
}

TEST_F(PlayerLifeTest, DeathThinkWaitsForButtonsAndForcesRespawnInMultiplayer) {
  console.set("mp_forcerespawn", "1");
  CBasePlayer *player = Ready(1);
  At(100);
  player->Killed(&host.edict(0)->v, GIB_NEVER);
  player->m_fSequenceFinished = 1;  // the death animation has played
  player->pev->flags |= FL_ONGROUND;
  player->pev->button = IN_JUMP;

  // No model animation to wait for: dying turns dead at once, and a held
  // button keeps the dead player from becoming respawnable.
  player->PlayerDeathThink();
  EXPECT_EQ(player->pev->deadflag, DEAD_DEAD);
  EXPECT_EQ(player->pev->movetype, MOVETYPE_NONE);
  player->PlayerDeathThink();
  EXPECT_EQ(player->pev->deadflag, DEAD_DEAD);

  player->pev->button = IN_SCORE;  // the score key does not count
  At(101);
  player->PlayerDeathThink();
  EXPECT_EQ(player->pev->deadflag, DEAD_RESPAWNABLE);
  EXPECT_EQ(player->m_flDeathTime, 101);

  At(105);
  player->PlayerDeathThink();
  EXPECT_EQ(player->pev->deadflag, DEAD_RESPAWNABLE) << "five seconds have not passed";
  At(106.5f);
  player->PlayerDeathThink();
  EXPECT_EQ(player->pev->deadflag, DEAD_NO) << "forced respawn";
  EXPECT_EQ(player->pev->health, 100);
}

// More than 6 s after a deathmatch death the camera leaves the body behind
// and watches from an intermission spot, turned as the spot is, or from 128
// units above the body, with the engine's angles of the null vector (the way
// from its new place to itself); either way the dead player becomes an
// unseen, untouchable observer of his death.
TEST_F(PlayerLifeTest, TheDeathCameraWatchesFromASpotOrAboveTheBody) {
  console.set("mp_forcerespawn", "0");
  for (const bool spot : {false, true}) {  // a level start leaves the spot in place: last
    CBasePlayer *player = Ready(1);
    const Vector spotAngles(10, 90, 0);
    if (spot) {
      edict_t *e = host.createEntity();
      e->v.classname = host.allocString("info_intermission");
      info_intermission(&e->v);
      KeyValueData kvd{"info_intermission", "origin", "300 200 64", 0};
      host.game().DispatchKeyValue(e, &kvd);
      host.game().DispatchSpawn(e);
      e->v.v_angle = spotAngles;
    }
    At(100);
    player->Killed(&host.edict(0)->v, GIB_NEVER);
    player->m_fSequenceFinished = 1;
    player->pev->flags |= FL_ONGROUND;
    player->pev->button = 0;
    player->PlayerDeathThink();
    ASSERT_EQ(player->pev->deadflag, DEAD_RESPAWNABLE);
    const Vector body = player->pev->origin;
    At(105);
    player->PlayerDeathThink();
    EXPECT_NE(player->pev->view_ofs, Vector(0, 0, 0)) << spot << ": not before 6 s";
    At(106.5f);
    player->PlayerDeathThink();
    if (spot) {
      EXPECT_EQ(player->pev->origin, Vector(300, 200, 64));
      EXPECT_EQ(player->pev->v_angle, spotAngles);
    } else {
      EXPECT_EQ(player->pev->origin, body + Vector(0, 0, 128));
      EXPECT_EQ(player->pev->v_angle, UTIL_VecToAngles(Vector(0, 0, 0)));
    }
    EXPECT_EQ(player->pev->angles, player->pev->v_angle) << spot;
    EXPECT_NE(player->m_afPhysicsFlags & PFLAG_OBSERVER, 0) << spot;
    EXPECT_EQ(player->pev->view_ofs, Vector(0, 0, 0)) << spot;
    EXPECT_EQ(player->pev->fixangle, 1) << spot;
    EXPECT_EQ(player->pev->solid, SOLID_NOT) << spot;
    EXPECT_EQ(player->pev->takedamage, DAMAGE_NO) << spot;
    EXPECT_EQ(player->pev->movetype, MOVETYPE_NONE) << spot;
    EXPECT_EQ(player->pev->modelindex, 0) << spot;
    EXPECT_EQ(player->pev->deadflag, DEAD_RESPAWNABLE) << spot << ": no forced respawn";
    host.disconnectClient(1);
  }
}

TEST_F(PlayerLifeTest, UseWithNothingInReachIsDenied) {
  CBasePlayer *player = Ready();
  player->m_afButtonPressed = IN_USE;
  player->pev->button = IN_USE;
  messages.sounds.clear();
  player->PlayerUse();
  ASSERT_EQ(messages.sounds.size(), 1u);
  EXPECT_EQ(messages.sounds[0].sample, "common/wpn_denyselect.wav");
  EXPECT_FLOAT_EQ(messages.sounds[0].volume, 0.4f);
}

}  // namespace

// Tidewane's creatures with its layer linked over the stock code: the generic
// monster that turns its head towards whom it speaks to, and the Dodevovuv,
// whom a player's shot neither provokes nor sends away.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "generic.h"
#include "monsters_fixture.h"
#include "scientist.h"

extern "C" void monster_generic(entvars_t *);
extern "C" void monster_dodevovuv(entvars_t *);

namespace {

class TidewaneCreaturesTest : public MonsterLevel {
 protected:
  void SetUp() override {
    MonsterLevel::SetUp();
    host.linkedSymbols = [](const std::string &name) -> void * {
      if (name == "monster_generic") return reinterpret_cast<void *>(monster_generic);
      if (name == "monster_dodevovuv") return reinterpret_cast<void *>(monster_dodevovuv);
      return creature_level::Factory(name);
    };
  }
  CGenericMonster *Generic(const char *spawnflags) {
    StartLevel({Keys("monster_generic", Vector(0, 0, 0), {{"model", "models/scientist.mdl"}, {"spawnflags", spawnflags}})},
               Vector(0, 200, 37));
    return All<CGenericMonster>("monster_generic").at(0);
  }
  // The head's yaw after each of `thinks` thinks.
  std::vector<float> Turns(CGenericMonster *monster, int thinks) {
    std::vector<float> yaws;
    for (int i = 0; i < thinks; ++i) {
      Frames(1);
      yaws.push_back(monster->m_flCurrentYaw);
    }
    return yaws;
  }

  // Used, he follows the player; then the player shoots him.
  CScientist *ShotFollower(const char *classname) {
    CBasePlayer *player = StartLevel({Keys(classname, Vector(0, 0, 0))}, Vector(-60, 0, 37));
    CScientist *scientist = All<CScientist>(classname).at(0);
    Frames(5);
    scientist->Use(player, player, USE_TOGGLE, 0);
    Frames(1);
    EXPECT_EQ(static_cast<CBaseEntity *>(scientist->m_hTargetEnt), player);
    scientist->TakeDamage(player->pev, player->pev, 1, DMG_BULLET);
    return scientist;
  }
};

// Towards a listener 90 degrees to its left, 20 degrees a think; straight
// ahead again at the same rate once the sentence's 3 s are over.
TEST_F(TidewaneCreaturesTest, AGenericMonsterTurnsItsHeadToItsListenerAndBack) {
  CGenericMonster *monster = Generic("8");
  EXPECT_EQ(monster->m_afCapability, 0x400);
  Frames(2);
  monster->PlayScriptedSentence("!SC_HELLO", 3, 1, ATTN_NORM, 1, UTIL_PlayerByIndex(1));
  EXPECT_EQ(Turns(monster, 5), (std::vector<float>{20, 40, 60, 80, 90}));
  Frames(24);
  EXPECT_EQ(monster->m_flCurrentYaw, 90);
  const std::vector<float> back = Turns(monster, 8);
  EXPECT_EQ(back.back(), 0);
  for (size_t i = 1; i < back.size(); ++i) {
    EXPECT_LE(back[i], back[i - 1]);
    EXPECT_GE(back[i], back[i - 1] - 20);
  }
  EXPECT_NE(std::find(back.begin(), back.end(), 70.0f), back.end()) << "20 a think";
}

// Its head's fields are saved after the monster's record: restored, it is
// still turned towards the listener of its sentence.
TEST_F(TidewaneCreaturesTest, AGenericMonstersHeadIsSavedAfterItsRecord) {
  CGenericMonster *monster = Generic("8");
  Frames(2);
  monster->PlayScriptedSentence("!SC_HELLO", 3, 1, ATTN_NORM, 1, UTIL_PlayerByIndex(1));
  Frames(3);
  const float yaw = monster->m_flCurrentYaw, ideal = monster->m_flIdealYaw, talk = monster->m_talkTime;
  ASSERT_NE(yaw, 0);
  ASSERT_NO_FATAL_FAILURE(SaveAndRestore());
  CGenericMonster *restored = All<CGenericMonster>("monster_generic").at(0);
  EXPECT_EQ(restored->m_flCurrentYaw, yaw);
  EXPECT_EQ(restored->m_flIdealYaw, ideal);
  EXPECT_EQ(restored->m_talkTime, talk);
  EXPECT_EQ(static_cast<CBaseEntity *>(restored->m_hTalkTarget), UTIL_PlayerByIndex(1));
}

// A listener straight behind: the single wrap leaves 180 or -180, not beyond.
TEST_F(TidewaneCreaturesTest, AListenerBehindIsHalfATurnAway) {
  CGenericMonster *monster = Generic("8");
  for (float bodyYaw : {0.0f, 90.0f, 270.0f, 350.0f}) {
    monster->pev->angles.y = bodyYaw;
    const float back = (bodyYaw + 180) * static_cast<float>(M_PI) / 180;
    monster->IdleHeadTurn(monster->pev->origin + Vector(std::cos(back), std::sin(back), 0) * 100);
    EXPECT_NEAR(std::fabs(monster->m_flIdealYaw), 180, 0.01f) << bodyYaw;
  }
  // Across the body's 0/360 seam the wrap keeps the short way round, from
  // either side.
  const struct {
    float body, listener, turn;
  } seams[] = {{300, 30, 90}, {30, 300, -90}};
  for (const auto &c : seams) {
    monster->pev->angles.y = c.body;
    const float at = c.listener * static_cast<float>(M_PI) / 180;
    monster->IdleHeadTurn(monster->pev->origin + Vector(std::cos(at), std::sin(at), 0) * 100);
    EXPECT_NEAR(monster->m_flIdealYaw, c.turn, 0.01f) << c.body;
  }
}

TEST_F(TidewaneCreaturesTest, WithoutItsFlagItNeverTurnsItsHead) {
  CGenericMonster *monster = Generic("0");
  Frames(2);
  monster->PlayScriptedSentence("!SC_HELLO", 3, 1, ATTN_NORM, 1, UTIL_PlayerByIndex(1));
  for (float yaw : Turns(monster, 5)) EXPECT_EQ(yaw, 0);
}


// The player's shot sends the scientist away provoked and leaves the
// Dodevovuv following, unprovoked.
TEST_F(TidewaneCreaturesTest, APlayersShotSendsTheScientistAway) {
  CScientist *scientist = ShotFollower("monster_scientist");
  EXPECT_FALSE(scientist->IsFollowing());
  EXPECT_TRUE(scientist->HasMemory(MEM_PROVOKED));
}

TEST_F(TidewaneCreaturesTest, APlayersShotLeavesTheDodevovuvFollowing) {
  CScientist *dodevovuv = ShotFollower("monster_dodevovuv");
  EXPECT_TRUE(dodevovuv->IsFollowing());
  EXPECT_FALSE(dodevovuv->HasMemory(MEM_PROVOKED));
}

// A follower who sees a creature he dislikes: the scientist takes his fear
// schedule, the Dodevovuv keeps to the choice of one who follows nobody.
TEST_F(TidewaneCreaturesTest, OnlyTheScientistFollowsIntoFear) {
  CBasePlayer *player =
      StartLevel({Keys("monster_scientist", Vector(0, 40, 0)), Keys("monster_dodevovuv", Vector(0, -40, 0)),
                  Keys("monster_headcrab", Vector(300, 0, 0))},
                 Vector(-60, 0, 37));
  CBaseEntity *headcrab = UTIL_FindEntityByClassname(nullptr, "monster_headcrab");
  ASSERT_NE(headcrab, nullptr);
  Frames(5);
  for (const char *classname : {"monster_scientist", "monster_dodevovuv"}) {
    SCOPED_TRACE(classname);
    CScientist *scientist = All<CScientist>(classname).at(0);
    scientist->Use(player, player, USE_TOGGLE, 0);
    Frames(1);
    ASSERT_TRUE(scientist->IsFollowing());
    ASSERT_EQ(scientist->IRelationship(headcrab), R_DISLIKE);
    scientist->m_MonsterState = MS_ALERT;
    scientist->m_hEnemy = headcrab;
    scientist->ClearConditions(~0);
    scientist->SetConditions(COND_NEW_ENEMY | COND_SEE_ENEMY);
    const Schedule_t *chosen = scientist->GetSchedule();
    const bool feared = chosen == scientist->GetScheduleOfType(SCHEDULE_FEAR);
    EXPECT_EQ(feared, std::string(classname) == "monster_scientist");
  }
}

}  // namespace

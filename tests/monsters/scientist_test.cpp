// Scientists in a level: the one who follows the player who uses him, heals
// him when he is badly hurt and runs from a monster; his corpse in its poses;
// and the sitting scientist who greets and chats.
#include <algorithm>
#include <string>
#include <vector>

#include "monsters_fixture.h"
#include "save_game.h"
#include "scientist.h"

namespace {

class ScientistTest : public MonsterLevel {
 protected:
  static MapKeys Scientist(const Vector &at, const char *classname = "monster_scientist") {
    return {{"classname", classname}, {"origin", Text(at)}};
  }

  // One command of the player looking along +x; `buttons` held for it.
  void Command(int buttons) {
    usercmd_s cmd{};
    cmd.msec = 100;
    cmd.buttons = static_cast<unsigned short>(buttons);
    host.runFrame(0.1f);
    host.runCommand(1, cmd);
  }

  // Spawns one entity of the running level from its map keys.
  template <class T>
  T *Spawn(const MapKeys &keys) {
    const auto report = host.spawnMap({{keys}});
    EXPECT_EQ(report.created, 1);
    T *found = nullptr;
    for (T *e : All<T>(keys.front().second.c_str())) found = e;
    return found;
  }

  const char *ScheduleName(CBaseMonster *monster) const {
    return monster->m_pSchedule ? monster->m_pSchedule->pName : "";
  }

  // Sentence groups a speaker said, in order.
  std::vector<std::string> Said(int speaker) const {
    std::vector<std::string> groups;
    for (const auto &sound : messages.sounds)
      if (sound.entity == speaker && !sound.group.empty()) groups.push_back(sound.group);
    return groups;
  }
  bool Says(int speaker, const std::string &group) const {
    for (const std::string &said : Said(speaker))
      if (said == group) return true;
    return false;
  }
};

// Used, he follows the player; near a player at half health he gives him a
// shot of the skill's amount, and then no other for a minute.
TEST_F(ScientistTest, FollowsThePlayerWhoUsesHimAndHealsHimOncePerMinute) {
  CBasePlayer *player = StartLevel({Scientist(Vector(0, 0, 0))}, Vector(-60, 0, 37));
  CScientist *scientist = All<CScientist>("monster_scientist").at(0);
  Frames(5);
  Command(IN_USE);
  Command(0);
  ASSERT_EQ(static_cast<CBaseEntity *>(scientist->m_hTargetEnt), player);
  EXPECT_TRUE(Says(scientist->entindex(), "SC_OK"));

  UTIL_SetOrigin(player->pev, Vector(500, 0, 37));
  bool followed = false;
  for (int frame = 0; frame < 80 && !followed; ++frame) {
    Frames(1);
    followed = (scientist->pev->origin - player->pev->origin).Length2D() <= 128;
  }
  EXPECT_TRUE(followed) << "he stays " << (scientist->pev->origin - player->pev->origin).Length2D() << " away";

  // 51 of 100 is not hurt enough.
  player->pev->health = 51;
  Frames(40);
  EXPECT_EQ(player->pev->health, 51);

  player->pev->health = 50;
  float healedAt = 0;
  for (int frame = 0; frame < 60 && !healedAt; ++frame) {
    Frames(1);
    if (player->pev->health != 50) healedAt = gpGlobals->time;
  }
  ASSERT_NE(healedAt, 0) << "no heal; the schedule is " << ScheduleName(scientist);
  EXPECT_EQ(player->pev->health, 75);
  EXPECT_TRUE(Says(scientist->entindex(), "SC_HEAL"));
  Frames(10);
  EXPECT_EQ(scientist->pev->body, 0) << "the needle is put away";

  player->pev->health = 50;
  while (gpGlobals->time < healedAt + 59) Frames(1);
  EXPECT_EQ(player->pev->health, 50) << "a second shot within the minute";
  Frames(40);
  EXPECT_EQ(player->pev->health, 75);
}

// A monster in sight: he is afraid, runs for the cover behind the wall and
// crouches there; out of sight for 15 seconds, it is forgotten.
TEST_F(ScientistTest, FleesFromAMonsterToCoverAndForgetsItUnseen) {
  host.worldBoxes.push_back({Vector(-140, -200, 0), Vector(-100, 200, 128)});
  CBasePlayer *player = StartLevel(
      {Scientist(Vector(0, 0, 0)), {{"classname", "monster_zombie"}, {"origin", "500 0 0"}}}, Vector(-600, 600, 37));
  player->pev->flags |= FL_GODMODE;
  CScientist *scientist = All<CScientist>("monster_scientist").at(0);
  CBaseMonster *zombie = All("monster_zombie").at(0);

  std::vector<std::string> schedules;
  bool crouched = false;
  for (int frame = 0; frame < 150 && !crouched; ++frame) {
    Frames(1);
    if (schedules.empty() || schedules.back() != ScheduleName(scientist)) schedules.push_back(ScheduleName(scientist));
    crouched = scientist->m_Activity == ACT_CROUCHIDLE;
  }
  auto at = [&](const char *name) { return std::find(schedules.begin(), schedules.end(), name) - schedules.begin(); };
  EXPECT_LT(at("Fear"), at("ScientistCover"));
  EXPECT_LT(at("ScientistCover"), at("ScientistHide"));
  EXPECT_LT(at("ScientistHide"), static_cast<long>(schedules.size()));
  EXPECT_EQ(static_cast<CBaseEntity *>(scientist->m_hEnemy), zombie);
  EXPECT_TRUE(crouched);
  EXPECT_LT(scientist->pev->origin.x, -140) << "behind the wall";

  // The zombie drops out of sight, and the wall is gone: no cover is left,
  // and each failed search makes him weigh his fear again.
  zombie->pev->flags |= FL_NOTARGET;
  host.worldBoxes.pop_back();
  const float lastSeen = scientist->m_fearTime;
  while (gpGlobals->time < lastSeen + 14) Frames(1);
  EXPECT_TRUE(scientist->m_hEnemy) << "remembered for 15 seconds";
  Frames(60);
  EXPECT_FALSE(scientist->m_hEnemy);
  EXPECT_EQ(scientist->m_MonsterState, MS_ALERT);
}

// A danger heard comes before following: he takes cover from it.
TEST_F(ScientistTest, ADangerHeardSendsAFollowerToCover) {
  StartLevel({Scientist(Vector(0, 0, 0))}, Vector(-60, 0, 37));
  CScientist *scientist = All<CScientist>("monster_scientist").at(0);
  Frames(5);
  Command(IN_USE);
  Command(0);
  ASSERT_TRUE(scientist->m_hTargetEnt);
  Frames(10);
  CSoundEnt::InsertSound(AISOUND_DANGER, scientist->pev->origin + Vector(40, 0, 0), 500, 3);
  bool covers = false;
  for (int frame = 0; frame < 10 && !covers; ++frame) {
    Frames(1);
    covers = std::string(ScheduleName(scientist)) == "TakeCoverFromBestSound";
  }
  EXPECT_TRUE(covers) << ScheduleName(scientist);
}

struct DamageCase {
  const char *what;
  bool byPlayer;
};

class ScientistDamageTest : public ScientistTest, public ::testing::WithParamInterface<DamageCase> {};

// Hurt by a player he stops following and holds it against players; hurt
// by anything else he does not.
TEST_P(ScientistDamageTest, OnlyAPlayersShotProvokes) {
  CBasePlayer *player = StartLevel(
      {Scientist(Vector(0, 0, 0)), {{"classname", "monster_zombie"}, {"origin", "-900 900 0"}}}, Vector(-60, 0, 37));
  CScientist *scientist = All<CScientist>("monster_scientist").at(0);
  Frames(5);
  Command(IN_USE);
  Command(0);
  ASSERT_TRUE(scientist->m_hTargetEnt);
  entvars_t *inflictor = GetParam().byPlayer ? player->pev : All("monster_zombie").at(0)->pev;
  scientist->TakeDamage(inflictor, inflictor, 1, DMG_BLAST);
  EXPECT_EQ(scientist->HasMemory(MEM_PROVOKED) != 0, GetParam().byPlayer);
  EXPECT_EQ(static_cast<bool>(scientist->m_hTargetEnt), !GetParam().byPlayer);
  EXPECT_EQ(scientist->IRelationship(player) == R_HATE, GetParam().byPlayer);
}

INSTANTIATE_TEST_SUITE_P(Inflictors, ScientistDamageTest,
                         ::testing::Values(DamageCase{"player", true}, DamageCase{"grenade", false}),
                         [](const auto &info) { return std::string(info.param.what); });

struct HeadCase {
  const char *body;
  int drawn;  // the random head for body -1, else -1
  int head;   // the body afterwards
  int skin;
  int pitch;
};

// The head sets skin and voice; a random one is drawn before the voice; a
// body outside the heads keeps the normal voice and skin.
TEST_F(ScientistTest, TheHeadChoosesSkinAndVoice) {
  const HeadCase kCases[] = {
      {"-1", 2, 2, 1, 95}, {"0", -1, 0, 0, 105}, {"3", -1, 3, 0, 100}, {"6", -1, 6, 1, 95}, {"-3", -1, -3, 0, 100},
  };
  StartLevel({}, Vector(-600, 0, 37));
  for (const HeadCase &c : kCases) {
    SCOPED_TRACE(c.body);
    if (c.drawn >= 0) host.scriptedLongs.push_back(c.drawn);
    CScientist *scientist = Spawn<CScientist>({{"classname", "monster_scientist"}, {"body", c.body}});
    ASSERT_NE(scientist, nullptr);
    EXPECT_EQ(scientist->pev->body, c.head);
    EXPECT_EQ(scientist->pev->skin, c.skin);
    EXPECT_EQ(scientist->m_voicePitch, c.pitch);
    UTIL_Remove(scientist);
    Frames(1);
  }
}

TEST_F(ScientistTest, AModelOverrideOfSixCharactersIsUsed) {
  StartLevel({}, Vector(-600, 0, 37));
  console.defineEngineVariable("_sv_override_scientist_mdl", "abcde");
  CScientist *scientist = Spawn<CScientist>(Scientist(Vector(0, 0, 0)));
  EXPECT_STREQ(STRING(scientist->pev->model), "models/scientist.mdl");
  console.find("_sv_override_scientist_mdl")->string = "abcdef";
  CBaseMonster *corpse = Spawn<CBaseMonster>(Scientist(Vector(100, 0, 0), "monster_scientist_dead"));
  EXPECT_STREQ(STRING(corpse->pev->model), "abcdef");
}

struct PoseCase {
  const char *pose;  // nullptr: no key
  const char *sequence;  // nullptr: a bad pose
};

TEST_F(ScientistTest, TheCorpseLiesInItsPose) {
  const PoseCase kCases[] = {{nullptr, "lying_on_back"}, {"3", "dead_hang"}, {"6", "dead_table3"},
                             {"7", nullptr},             {"-1", nullptr}};
  StartLevel({}, Vector(-600, 0, 37));
  for (const PoseCase &c : kCases) {
    SCOPED_TRACE(c.pose ? c.pose : "none");
    MapKeys keys = Scientist(Vector(0, 0, 0), "monster_scientist_dead");
    if (c.pose) keys.push_back({"pose", c.pose});
    host.clearAlerts();
    CBaseMonster *corpse = Spawn<CBaseMonster>(keys);
    ASSERT_NE(corpse, nullptr);
    EXPECT_EQ(corpse->pev->sequence, c.sequence ? corpse->LookupSequence(c.sequence) : -1);
    EXPECT_EQ(AlertCount("Dead scientist with bad pose\n"), c.sequence ? 0 : 1);
    EXPECT_EQ(corpse->pev->deadflag, DEAD_DEAD);
    UTIL_Remove(corpse);
    Frames(1);
  }
  host.scriptedLongs.push_back(2);
  CBaseMonster *corpse = Spawn<CBaseMonster>({{"classname", "monster_scientist_dead"}, {"body", "-1"}});
  EXPECT_EQ(corpse->pev->body, 2);
  EXPECT_EQ(corpse->pev->skin, 1);
}

// --- the sitting scientist -------------------------------------------------------------

struct LookCase {
  const char *yaw;  // the scientist's; the player is due +x of him
  int offset;       // from "sitlookleft": 0 looks left, 1 right
};

class SittingLookTest : public ScientistTest, public ::testing::WithParamInterface<LookCase> {};

// He greets the player in view with the pre-disaster hello and looks his way.
TEST_P(SittingLookTest, GreetsAndLooksTowardThePlayer) {
  StartLevel({{{"classname", "monster_sitting_scientist"}, {"origin", "0 0 0"}, {"angles", std::string("0 ") + GetParam().yaw + " 0"}}},
             Vector(200, 0, 37));
  CSittingScientist *scientist = All<CSittingScientist>("monster_sitting_scientist").at(0);
  Frames(2);
  EXPECT_EQ(Said(scientist->entindex()), std::vector<std::string>{"SC_PHELLO"});
  EXPECT_EQ(scientist->pev->sequence, scientist->m_firstSitSequence + GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Yaws, SittingLookTest,
                         ::testing::Values(LookCase{"0", 1}, LookCase{"-10", 0}, LookCase{"350", 0},
                                           LookCase{"-350", 1}),
                         [](const auto &info) { return "yaw" + std::to_string(info.index); });

// Two sitting scientists: one asks, the other answers 3 to 4 seconds later
// at the end of a sequence; neither gets up, and a shot does nothing.
TEST_F(ScientistTest, SittingScientistsChat) {
  CBasePlayer *player = StartLevel({Scientist(Vector(0, 0, 0), "monster_sitting_scientist"),
                                    Scientist(Vector(0, 150, 0), "monster_sitting_scientist")},
                                   Vector(300, 75, 37));
  const auto sitting = All<CSittingScientist>("monster_sitting_scientist");
  ASSERT_EQ(sitting.size(), 2u);
  EXPECT_TRUE(sitting[0]->pev->spawnflags & MONSTER_SF_PRE_DISASTER);

  int asked = -1, askedAt = 0, answeredAt = 0;
  for (int frame = 0; frame < 600 && !answeredAt; ++frame) {
    const size_t heard = messages.sounds.size();
    Frames(1);
    for (size_t i = heard; i < messages.sounds.size(); ++i) {
      const auto &sound = messages.sounds[i];
      if (sound.group == "SC_PQUEST" && asked < 0) {
        asked = sound.entity;
        askedAt = frame;
      } else if (sound.group == "SC_ANSWER" && asked >= 0) {
        EXPECT_NE(sound.entity, asked) << "the other one answers";
        answeredAt = frame;
      }
    }
  }
  ASSERT_GE(asked, 0) << "no question in a minute";
  ASSERT_NE(answeredAt, 0);
  EXPECT_GE(answeredAt - askedAt, 30);
  EXPECT_LE(answeredAt - askedAt, 52);

  CSittingScientist *target = sitting[0];
  target->TakeDamage(player->pev, player->pev, 100, DMG_BULLET);
  Frames(2);
  EXPECT_EQ(target->pev->health, 50);
  EXPECT_EQ(target->m_pfnThink, static_cast<BASEPTR>(&CSittingScientist::SittingThink));
  EXPECT_EQ(target->m_pSchedule, nullptr) << "he never runs a schedule";
}

// Saved and loaded, scientists keep their times, head turn and pending answer.
TEST_F(ScientistTest, ASavedScientistKeepsHisTimesAndASittingOneHisAnswer) {
  StartLevel({Scientist(Vector(0, 0, 0)), Scientist(Vector(300, 0, 0), "monster_sitting_scientist")},
             Vector(-600, 0, 37));
  Frames(3);
  CScientist *scientist = All<CScientist>("monster_scientist").at(0);
  CSittingScientist *sitting = All<CSittingScientist>("monster_sitting_scientist").at(0);
  scientist->m_healTime = gpGlobals->time + 30;
  sitting->m_headTurn = -30;
  sitting->m_flResponseDelay = 1234.5f;
  const float healIn = scientist->m_healTime - gpGlobals->time;

  vt::host::SavedGame saved;
  std::string error;
  ASSERT_TRUE(vt::host::SaveGame(host, {}, &saved, &error)) << error;
  host.clearLevel();
  host.globals().time += 100;
  vt::host::RestoreReport report;
  ASSERT_TRUE(vt::host::RestoreGame(host, saved, {}, &report, &error)) << error;
  for (const std::string &refused : report.refused) ADD_FAILURE() << refused;

  scientist = All<CScientist>("monster_scientist").at(0);
  sitting = All<CSittingScientist>("monster_sitting_scientist").at(0);
  EXPECT_FLOAT_EQ(scientist->m_healTime - gpGlobals->time, healIn);
  EXPECT_EQ(sitting->m_headTurn, -30);
  EXPECT_FLOAT_EQ(sitting->m_flResponseDelay, 1234.5f) << "a plain number, not a time";
  EXPECT_EQ(sitting->m_firstSitSequence, sitting->LookupSequence("sitlookleft"));
  EXPECT_STREQ(sitting->m_szGroup[SG_PQUEST], "SC_PQUEST");
}

// Hurt again at once he does not cry out again; three quarters of a second
// later he does.
TEST_F(ScientistTest, CriesOutInPainAtMostEveryHalfSecond) {
  StartLevel({Scientist(Vector(0, 0, 0)), {{"classname", "monster_zombie"}, {"origin", "-900 900 0"}}},
             Vector(-600, 0, 37));
  CScientist *scientist = All<CScientist>("monster_scientist").at(0);
  CBaseEntity *zombie = All("monster_zombie").at(0);
  Frames(5);
  scientist->pev->health = 1000;
  messages.clear();
  scientist->TakeDamage(zombie->pev, zombie->pev, 1, DMG_BLAST);
  Frames(1);
  scientist->TakeDamage(zombie->pev, zombie->pev, 1, DMG_BLAST);
  EXPECT_EQ(Heard("scientist/sci_pain"), 1);
  Frames(8);
  scientist->TakeDamage(zombie->pev, zombie->pev, 1, DMG_BLAST);
  EXPECT_EQ(Heard("scientist/sci_pain"), 2);
}

}  // namespace

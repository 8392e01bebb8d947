// The framework's soldiers and scientists in the creatures' test level: the
// soldier's grenades, rope and corpses; the scientist's model, health, voice
// and seat.
#include <string>
#include <vector>

#include "creature_fixture.h"
#include "hgrunt.h"
#include "scientist.h"

namespace {

constexpr int kHeadGroup = 1;
constexpr int kGunGroup = 2;

// Only a soldier with grenades has a grenade to throw: without, he says so
// and shows the model's first sequence.
TEST_F(KxCreatureTest, AGruntsGrenadeSequenceByHisGrenades) {
  struct Case {
    const char *weapons;
    const char *sequence;  // null: none
  };
  const Case cases[] = {{"3", "throwgrenade"}, {"6", "throwgrenade"}, {"5", "launchgrenade"}, {"1", nullptr},
                        {"8", nullptr}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.weapons);
    Level({At("monster_human_grunt", Vector(0, 0, 8), {{"weapons", c.weapons}})});
    CHGrunt *grunt = First<CHGrunt>("monster_human_grunt");
    grunt->pev->sequence = 3;
    host.clearAlerts();
    grunt->SetActivity(ACT_RANGE_ATTACK2);
    EXPECT_EQ(grunt->m_Activity, ACT_RANGE_ATTACK2);
    if (c.sequence) {
      EXPECT_EQ(grunt->pev->sequence, grunt->LookupSequence(c.sequence));
      EXPECT_EQ(AlertCount("No grenades available. "), 0);
    } else {
      EXPECT_EQ(grunt->pev->sequence, 0);
      EXPECT_EQ(AlertCount("No grenades available. "), 1);
      EXPECT_EQ(AlertCount("monster_human_grunt has no sequence for act:29\n"), 1);
    }
  }
}

// The corpse's skin, head and gun by the map's body and weapons values.
TEST_F(KxCreatureTest, ADeadGruntIsDressedByItsBodyAndWeapons) {
  struct Case {
    int body, weapons;
    int skin, head, gun;
  };
  const Case cases[] = {
      {0, 1, 0, 0, 1}, {1, 0, 0, 1, 0}, {2, 1, 0, 0, 2}, {3, 0, 0, 1, 2}, {4, 1, 0, 2, 1},
      {5, 0, 1, 3, 0}, {6, 2, 1, 0, 2}, {7, 9, 1, 2, 0}, {8, 1, 0, 0, 1}, {-1, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.body) + " / " + std::to_string(c.weapons));
    Level({At("monster_hgrunt_dead", Vector(0, 0, 8),
              {{"body", std::to_string(c.body)}, {"weapons", std::to_string(c.weapons)}, {"pose", "1"}})});
    CBaseMonster *corpse = First("monster_hgrunt_dead");
    ASSERT_NE(corpse, nullptr);
    EXPECT_EQ(corpse->pev->skin, c.skin);
    EXPECT_EQ(corpse->GetBodygroup(kHeadGroup), c.head);
    EXPECT_EQ(corpse->GetBodygroup(kGunGroup), c.gun);
    EXPECT_EQ(corpse->pev->sequence, corpse->LookupSequence("deadside"));
  }
  Level({At("monster_hgrunt_dead", Vector(0, 0, 8), {{"pose", "3"}})});
  EXPECT_EQ(First("monster_hgrunt_dead")->pev->sequence, 0);
  EXPECT_EQ(AlertCount("Dead hgrunt with bad pose\n"), 1);
}

// The rope hangs while the soldier slides down it and half a second more.
TEST_F(KxCreatureTest, ARepellingGruntsRopeGoesOnceHeIsDown) {
  Start({At("monster_grunt_repel", Vector(0, 0, 300), {{"targetname", "rope"}})});
  Named("rope")->Use(nullptr, nullptr, USE_ON, 0);
  CHGrunt *grunt = First<CHGrunt>("monster_human_grunt");
  CBaseEntity *rope = First<CBaseEntity>("beam");
  ASSERT_NE(grunt, nullptr);
  ASSERT_NE(rope, nullptr);
  const float fall = grunt->pev->velocity.z;
  EXPECT_TRUE(fall <= -128 && fall >= -196) << fall;
  TraceResult tr;
  UTIL_TraceLine(Vector(0, 0, 300), Vector(0, 0, 300 - 4096), dont_ignore_monsters, grunt->edict(), &tr);
  const float hangs = -4096 * tr.fraction / fall + 0.5f;
  const int frames = static_cast<int>(hangs / 0.1f);
  for (int i = 0; i < frames - 1; ++i) host.runFrame(0.1f);
  EXPECT_EQ(Count("beam"), 1) << "still hanging after " << hangs - 0.2f << " s";
  for (int i = 0; i < 3; ++i) host.runFrame(0.1f);
  EXPECT_EQ(Count("beam"), 0);
}

// The scientist's model: the map's key, else the server's override, else his
// own; the seated one never takes the override.
TEST_F(KxCreatureTest, AScientistsModelByKeyThenOverrideThenHisOwn) {
  creature_level::AddModel(host, "models/override.mdl", Vector(0, 0, 50), {{"idle", ACT_IDLE, 10, true}}, {});
  struct Case {
    const char *classname, *key, *override, *model;
  };
  const Case cases[] = {
      {"monster_scientist", "models/custom.mdl", "models/override.mdl", "models/custom.mdl"},
      {"monster_scientist", nullptr, "models/override.mdl", "models/override.mdl"},
      {"monster_scientist", nullptr, "", "models/scientist.mdl"},
      {"monster_sitting_scientist", "models/custom.mdl", "models/override.mdl", "models/custom.mdl"},
      {"monster_sitting_scientist", nullptr, "models/override.mdl", "models/scientist.mdl"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.classname) + " " + (c.key ? c.key : "-") + " " + c.override);
    console.defineEngineVariable("_sv_override_scientist_mdl", c.override);
    Keys more;
    if (c.key) more.push_back({"model", c.key});
    Level({At(c.classname, Vector(0, 0, 8), more)});
    CBaseMonster *scientist = First(c.classname);
    ASSERT_NE(scientist, nullptr);
    EXPECT_STREQ(STRING(scientist->pev->model), c.model);
    EXPECT_TRUE(WasPrecached(c.model));
  }
}

// The map's health and class; across a transition only with his parent.
TEST_F(KxCreatureTest, AScientistsHealthClassAndTransitionByTheMap) {
  Start({At("monster_scientist", Vector(0, 0, 8), {{"targetname", "plain"}}),
         At("monster_scientist", Vector(100, 0, 8), {{"targetname", "told"}, {"health", "30"}, {"m_iClass", "11"}}),
         At("monster_sitting_scientist", Vector(-100, 0, 8), {{"targetname", "seated"}, {"m_iClass", "5"}})});
  CBaseMonster *plain = Named("plain")->MyMonsterPointer();
  CBaseMonster *told = Named("told")->MyMonsterPointer();
  EXPECT_FLOAT_EQ(plain->pev->health, 20);
  EXPECT_FLOAT_EQ(told->pev->health, 30);
  EXPECT_EQ(plain->Classify(), CLASS_HUMAN_PASSIVE);
  EXPECT_EQ(told->Classify(), 11);
  EXPECT_EQ(Named("seated")->Classify(), 5);
  EXPECT_EQ(plain->ObjectCaps(), FCAP_ACROSS_TRANSITION | FCAP_IMPULSE_USE);
  told->m_pMoveWith = Make<CPointEntity>("info_target");
  EXPECT_EQ(told->ObjectCaps(), FCAP_IMPULSE_USE);
}

// His voice by the remainder of his body by 4; a negative body (one the
// random head does not replace) speaks with the first head's voice.
TEST_F(KxCreatureTest, AScientistsVoiceByHisBody) {
  const struct {
    const char *body;
    int pitch;
  } kBodies[] = {{"0", 105}, {"1", 100}, {"2", 95}, {"7", 100}, {"-2", 105}, {"-3", 105}};
  std::vector<Keys> scientists;
  for (const auto &row : kBodies)
    scientists.push_back(At("monster_scientist", Vector(100 * static_cast<float>(scientists.size()), 0, 8),
                            {{"targetname", row.body}, {"body", row.body}}));
  Start(scientists);
  for (const auto &row : kBodies)
    EXPECT_EQ(static_cast<CScientist *>(Named(row.body))->m_voicePitch, row.pitch) << row.body;
}

// Refusing to follow he says the refusal group: "not now" after the
// disaster, the polite form before it, the map's own group over both.
TEST_F(KxCreatureTest, AScientistDeclinesInTheGroupOfHisFlagOrTheMaps) {
  StartWithPlayer({At("monster_scientist", Vector(0, 0, 8), {{"targetname", "late"}}),
                   At("monster_scientist", Vector(100, 0, 8), {{"targetname", "early"}, {"spawnflags", "256"}}),
                   At("monster_scientist", Vector(-100, 0, 8),
                      {{"targetname", "told"}, {"RefusalSentence", "BA_NOTOK"}})});
  CScientist *early = static_cast<CScientist *>(Named("early"));
  EXPECT_STREQ(early->m_szGroup[SG_OK], "SC_PFOLLOW");
  EXPECT_STREQ(early->m_szGroup[SG_WAIT], "SC_PWAIT");
  EXPECT_STREQ(early->m_szGroup[SG_STOP], "SC_STOP");
  EXPECT_STREQ(early->m_szGroup[SG_MORTAL], "SC_MORTAL");
  Said();
  for (const char *name : {"late", "early", "told"}) static_cast<CScientist *>(Named(name))->DeclineFollowing();
  EXPECT_EQ(Said(), (std::vector<std::string>{"SC_NOTOK", "SC_POK", "BA_NOTOK"}));
}

// A seated scientist greets a player he sees: with the hello to a player
// before the disaster (his default), with the plain hello when the map seats
// him after it.
TEST_F(KxCreatureTest, ASittingScientistsHelloByHisSeat) {
  StartWithPlayer({At("monster_sitting_scientist", Vector(0, -100, 8), {{"targetname", "early"}}),
                   At("monster_sitting_scientist", Vector(0, 100, 8), {{"targetname", "late"}, {"spawnflags", "1024"}})});
  CBaseEntity *player = UTIL_PlayerByIndex(1);
  ASSERT_NE(player, nullptr);
  player->pev->origin = Vector(300, 0, 40);
  g_engfuncs.set_origin(player->edict(), player->pev->origin);
  for (const auto &[name, group] : {std::pair{"early", "SC_PHELLO"}, std::pair{"late", "SC_HELLO"}}) {
    SCOPED_TRACE(name);
    CSittingScientist *seated = static_cast<CSittingScientist *>(Named(name));
    seated->pev->angles = Vector(0, 0, 0);
    EXPECT_EQ((seated->pev->spawnflags & MONSTER_SF_PRE_DISASTER) != 0, std::string(name) == "early");
    CTalkMonster::g_talkWaitTime = 0;
    Said();
    seated->SittingThink();
    EXPECT_EQ(Said(), std::vector<std::string>{group});
  }
}

}  // namespace

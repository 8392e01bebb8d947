// The framework's entity base: its table of virtual operations, the keys
// every entity takes, skill refusal at spawn, states and use types, and
// activation once in an entity's life.
#include <gtest/gtest.h>

#include "basemonster.h"
#include "kx_fixture.h"
#include "movewith.h"
#include "support/vtable_slot.h"

extern "C" void info_texlights(entvars_t *pev);
extern "C" void info_compile_parameters(entvars_t *pev);

namespace {

// An entity whose state a test sets, counting its PostSpawn calls.
class CStateful : public CPointEntity {
 public:
  STATE state;
  int postSpawns;
  STATE GetState() override { return state; }
  void PostSpawn() override { ++postSpawns; }
};

using KxEntityBaseTest = KxFixture;

TEST(KxEntityLayoutTest, SeventyOneVirtualOperationsInTheFrameworksOrder) {
  EXPECT_EQ(VtableSlotOf(&CBaseEntity::DesiredAction), 0);
  EXPECT_EQ(VtableSlotOf(static_cast<void (CBaseEntity::*)(float, int)>(&CBaseEntity::SetNextThink)), 2);
  EXPECT_EQ(VtableSlotOf(&CBaseEntity::IsAlias), 9);
  EXPECT_EQ(VtableSlotOf(&CBaseEntity::Spawn), 10);
  EXPECT_EQ(VtableSlotOf(&CBaseEntity::PostSpawn), 17);
  EXPECT_EQ(VtableSlotOf(static_cast<STATE (CBaseEntity::*)()>(&CBaseEntity::GetState)), 21);
  EXPECT_EQ(VtableSlotOf(&CBaseEntity::TraceAttack), 23);
  EXPECT_EQ(VtableSlotOf(&CBaseEntity::MyTogglePointer), 29);  // the triggered test is gone
  EXPECT_EQ(VtableSlotOf(&CBaseEntity::Think), 56);
  EXPECT_EQ(VtableSlotOf(static_cast<int (CBaseEntity::*)(const Vector &)>(&CBaseEntity::FVisible)), 70);
  EXPECT_EQ(VtableSlotOf(&CBaseAnimating::HandleAnimEvent), 71);
}

TEST(KxEntityLayoutTest, StateAndUseTypeTexts) {
  const std::pair<int, const char *> states[] = {
      {STATE_OFF, "OFF"}, {STATE_TURN_ON, "TURN ON"}, {STATE_ON, "ON"}, {STATE_TURN_OFF, "TURN OFF"},
      {STATE_IN_USE, "IN USE"}, {5, "STATE_UNKNOWN!?"}, {-1, "STATE_UNKNOWN!?"}};
  for (const auto &[state, text] : states) EXPECT_STREQ(GetStringForState(static_cast<STATE>(state)), text) << state;
  const std::pair<int, const char *> uses[] = {
      {USE_OFF, "USE_OFF"}, {USE_ON, "USE_ON"}, {USE_VALUE, "USE_UNKNOWN!?"}, {USE_TOGGLE, "USE_TOGGLE"},
      {USE_KILL, "USE_KILL"}, {USE_SAME, "USE_UNKNOWN!?"}, {USE_NOT, "USE_NOT"}, {7, "USE_UNKNOWN!?"}};
  for (const auto &[type, text] : uses) EXPECT_STREQ(GetStringForUseType(static_cast<USE_TYPE>(type)), text) << type;
}

TEST_F(KxEntityBaseTest, ShouldToggleJudgesTheUseByTheState) {
  CStateful *entity = Make<CStateful>("test_stateful");
  struct Case {
    STATE state;
    USE_TYPE type;
    int toggles;
  } cases[] = {
      {STATE_TURN_ON, USE_ON, 0},  {STATE_TURN_ON, USE_OFF, 1}, {STATE_ON, USE_ON, 0},
      {STATE_OFF, USE_OFF, 0},     {STATE_TURN_OFF, USE_OFF, 0}, {STATE_OFF, USE_ON, 1},
      {STATE_ON, USE_TOGGLE, 1},   {STATE_OFF, USE_VALUE, 1},   {STATE_IN_USE, USE_ON, 1},
      {STATE_IN_USE, USE_OFF, 1},  {STATE_ON, USE_KILL, 1},
  };
  for (const Case &c : cases) {
    entity->state = c.state;
    EXPECT_EQ(entity->ShouldToggle(c.type), c.toggles) << c.state << " " << c.type;
  }
}

// Each skill bit refuses the entity on its own level only; other bits of the
// word do not refuse.
TEST_F(KxEntityBaseTest, SkillBitsRefuseTheEntityOnTheirLevels) {
  struct Case {
    const char *skill;
    bool spawns[3];  // on levels 1, 2, 3
  } cases[] = {
      {"3", {false, false, true}}, {"0", {true, true, true}}, {"8", {true, true, true}},
      {"4", {true, true, false}},  {"7", {false, false, false}}, {nullptr, {true, true, true}},
  };
  for (const Case &c : cases) {
    for (int level = 1; level <= 3; ++level) {
      console.set("skill", std::to_string(level));
      Keys keys{{"classname", "info_landmark"}, {"targetname", "mark"}};
      if (c.skill) keys.push_back({"skill", c.skill});
      Start({keys});
      EXPECT_EQ(Named("mark") != nullptr, c.spawns[level - 1]) << (c.skill ? c.skill : "none") << " " << level;
      host.endLevel();
      host.clearLevel();
    }
  }
}

TEST_F(KxEntityBaseTest, CommonKeysAreTakenByEveryEntity) {
  Start({{{"classname", "info_landmark"}, {"targetname", "mark"}, {"movewith", "train"}, {"style", "33"},
          {"skill", "8"}}});
  CBaseEntity *mark = Named("mark");
  ASSERT_NE(mark, nullptr);
  EXPECT_STREQ(STRING(mark->m_MoveWith), "train");
  EXPECT_EQ(mark->m_iStyle, 33);
  EXPECT_EQ(mark->m_iLFlags, LF_VEL_SAVED);
  EXPECT_TRUE(host.hasAlert("Missing movewith entity train\n"));
}

// A restored level activates its entities again: links come back, the once
// work does not run twice.
TEST_F(KxEntityBaseTest, ActivationRunsPostSpawnOnceAndRelinksAPendingThink) {
  Start({});
  CStateful *entity = Make<CStateful>("test_stateful");
  entity->Activate();
  EXPECT_EQ(entity->postSpawns, 1);
  entity->m_iLFlags |= LF_ASSIST;
  entity->Activate();
  EXPECT_EQ(entity->postSpawns, 1);
  EXPECT_EQ(UTIL_AssistListFirst(), entity);
}

TEST_F(KxEntityBaseTest, PointEntitiesReportNoCapabilitiesWithOrWithoutAParent) {
  Start({});
  CStateful *parent = Make<CStateful>("test_stateful");
  CStateful *child = Make<CStateful>("test_stateful");
  EXPECT_EQ(child->ObjectCaps(), 0);
  child->m_pMoveWith = parent;
  EXPECT_EQ(child->ObjectCaps(), 0);
  CBaseEntity *plain = Make<CBaseEntity>("test_plain");
  EXPECT_EQ(plain->ObjectCaps(), FCAP_ACROSS_TRANSITION);
  plain->m_pMoveWith = parent;
  EXPECT_EQ(plain->ObjectCaps(), 0);
}

// A monster's class and player reaction come from the map; its ratio is the
// health it has left, and a monster without a maximum answers 0.
TEST_F(KxEntityBaseTest, MonsterDefaultsFromItsKeys) {
  Start({});
  CBaseMonster *monster = Make<CBaseMonster>("monster_test");
  for (auto [key, value] : {std::pair{"m_iClass", "5"}, std::pair{"m_iPlayerReact", "4"}}) {
    KeyValueData kvd{"monster_test", key, value, 0};
    monster->KeyValue(&kvd);
    EXPECT_EQ(kvd.fHandled, 1) << key;
  }
  EXPECT_EQ(monster->Classify(), 5);
  EXPECT_EQ(monster->m_iPlayerReact, 4);
  EXPECT_FLOAT_EQ(monster->CalcRatio(nullptr), 0);
  monster->m_iMaxHealth = 60;
  monster->pev->health = 15;
  EXPECT_FLOAT_EQ(monster->CalcRatio(nullptr), 0.25f);
  EXPECT_EQ(monster->HasCustomGibs(), 0);
  EXPECT_EQ(VtableSlotOf(&CBaseMonster::HasCustomGibs), VtableSlotOf(&CBaseMonster::GibMonster) + 1);
}

// Entities for the map compiler only are gone once the level has spawned.
TEST_F(KxEntityBaseTest, CompilerEntitiesRemoveThemselves) {
  factories["info_texlights"] = info_texlights;
  factories["info_compile_parameters"] = info_compile_parameters;
  Start({{{"classname", "info_texlights"}, {"+0~WHITE", "255 255 255 100"}},
         {{"classname", "info_compile_parameters"}, {"texdata", "8192"}}});
  host.runFrame(0.1f);
  for (const char *name : {"info_texlights", "info_compile_parameters"})
    EXPECT_EQ(UTIL_FindEntityByClassname(nullptr, name), nullptr) << name;
}

}  // namespace

// Doors of the framework as a level runs them: stops kept relative to a
// parent, touch and use rules, on/off and immediate modes, and the lever's
// door with its free speed.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "basemonster.h"
#include "kx_fixture.h"
#include "movewith.h"

extern "C" void func_door(entvars_t *pev);
extern "C" void momentary_door(entvars_t *pev);

namespace {

// A parent that only moves.
class CKxTrain : public CBaseEntity {
 public:
  void Spawn() override {
    pev->movetype = MOVETYPE_PUSH;
    pev->solid = SOLID_NOT;
  }
};

class KxDoorTest : public KxFixture {
 protected:
  void SetUp() override {
    KxFixture::SetUp();
    factories["func_door"] = func_door;
    factories["momentary_door"] = momentary_door;
    factories["test_train"] = [](entvars_t *pev) { GetClassPtr(reinterpret_cast<CKxTrain *>(pev)); };
    host.brushModels["*1"] = {Vector(0, 0, 0), Vector(64, 16, 64)};
  }

  static Keys Door(const char *name, Keys extra) {
    Keys keys{{"classname", "func_door"}, {"model", "*1"}, {"targetname", name}, {"angles", "0 -1 0"},
              {"speed", "62"}};
    keys.insert(keys.end(), extra.begin(), extra.end());
    return keys;
  }

  CBaseToggle *Toggle(const char *name) { return static_cast<CBaseToggle *>(Named(name)); }

  // Frames until the door stands still at top or bottom, at most `limit`.
  void Settle(CBaseToggle *door, int limit = 30) {
    for (int i = 0; i < limit; ++i) {
      RunFrame();
      if (door->m_toggle_state == TS_AT_TOP || door->m_toggle_state == TS_AT_BOTTOM) return;
    }
  }
};

// The door opens 62 units up relative to the train that carries it; a door
// that starts open moves its later child by its travel.
TEST_F(KxDoorTest, DoorMovesWithItsParent) {
  StartWithPlayer({{{"classname", "test_train"}, {"targetname", "train"}, {"origin", "100 0 0"}},
                   Door("door", {{"movewith", "train"}, {"origin", "110 0 0"}, {"wait", "-1"}}),
                   Door("open", {{"spawnflags", "1"}, {"origin", "0 200 0"}}),
                   {{"classname", "info_landmark"}, {"targetname", "lamp"}, {"movewith", "open"},
                    {"origin", "0 200 10"}}});
  CBaseToggle *door = Toggle("door");
  CBaseEntity *train = Named("train");
  EXPECT_EQ(door->m_vecPosition1, Vector(10, 0, 0));
  EXPECT_EQ(door->m_vecPosition2, Vector(10, 0, 62));
  EXPECT_EQ(Named("open")->pev->origin, Vector(0, 200, 62));
  EXPECT_EQ(Named("lamp")->pev->origin, Vector(0, 200, 72));

  UTIL_SetVelocity(train, Vector(40, 0, 0));
  door->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(door->GetState(), STATE_TURN_ON);
  Settle(door);
  ASSERT_EQ(door->GetState(), STATE_ON);
  EXPECT_GT(train->pev->origin.x, 130);
  const Vector offset = door->pev->origin - train->pev->origin;
  EXPECT_NEAR(offset.x, 10, 1e-3);
  EXPECT_NEAR(offset.z, 62, 1e-3);
}

// A monster that opens a door once, from its think.
class CKxDoorOpener : public CBaseMonster {
 public:
  EHANDLE m_hDoor;
  float m_flUntil, m_flAt;
  void Think() override {
    m_flAt = gpGlobals->time;
    if (CBaseEntity *door = m_hDoor) m_flUntil = OpenDoorAndWait(door->pev);
    m_hDoor = nullptr;
  }
};

// A monster that opens a door on its way waits for the door's own travel,
// also when the door moves with a parent and its engine think is parked.
TEST_F(KxDoorTest, AMonsterWaitsForTheTravelOfADoorThatMovesWithAParent) {
  StartWithPlayer({{{"classname", "test_train"}, {"targetname", "train"}, {"origin", "100 0 0"}},
                   Door("door", {{"movewith", "train"}, {"origin", "110 0 0"}, {"wait", "-1"}})});
  CBaseToggle *door = Toggle("door");
  CKxDoorOpener *monster = Make<CKxDoorOpener>("monster_door_test");
  monster->pev->flags |= FL_MONSTER;
  monster->m_hDoor = door;
  monster->SetNextThink(0);
  RunFrame();
  RunFrame();
  ASSERT_EQ(door->GetState(), STATE_TURN_ON);
  EXPECT_GT(door->pev->nextthink - door->pev->ltime, 1000) << "the engine's think is parked";
  EXPECT_NEAR(monster->m_flUntil - monster->m_flAt, 1.0f, 1e-4f) << "62 units at 62 a second";
}

// Flag 256 keeps touch off unless 1024 is set; 1024 also lets a named door
// open by touch.
TEST_F(KxDoorTest, TouchRules) {
  StartWithPlayer({Door("useonly", {{"spawnflags", "256"}}), Door("both", {{"spawnflags", "1280"}}),
                   Door("named", {}), Door("forced", {{"spawnflags", "1024"}})});
  CBaseEntity *player = CBaseEntity::Instance(host.edict(1));
  const std::pair<const char *, bool> cases[] = {
      {"useonly", false}, {"both", true}, {"named", false}, {"forced", true}};
  for (const auto &[name, opens] : cases) {
    Named(name)->Touch(player);
    EXPECT_EQ(Toggle(name)->m_toggle_state == TS_GOING_UP, opens) << name;
  }
  EXPECT_EQ(Named("useonly")->ObjectCaps() & FCAP_IMPULSE_USE, FCAP_IMPULSE_USE);
}

// On/off mode obeys only the use that changes something and reports the
// opposite use on arrival; immediate mode fires when it starts, not after.
TEST_F(KxDoorTest, OnOffAndImmediateModes) {
  StartWithPlayer({Recorder("t"), Recorder("u"), Door("oo", {{"onoffmode", "1"}, {"target", "t"}, {"wait", "-1"}}),
                   Door("imm", {{"immediatemode", "1"}, {"target", "u"}, {"wait", "-1"}})});
  CBaseToggle *oo = Toggle("oo");
  oo->Use(nullptr, nullptr, USE_OFF, 0);
  EXPECT_EQ(oo->m_toggle_state, TS_AT_BOTTOM);
  oo->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(oo->m_toggle_state, TS_GOING_UP);
  Settle(oo);
  oo->Use(nullptr, nullptr, USE_ON, 0);
  EXPECT_EQ(oo->m_toggle_state, TS_AT_TOP);
  ASSERT_EQ(CKxRecorder::sUses.size(), 1u);
  EXPECT_EQ(CKxRecorder::sUses[0].type, USE_OFF);

  CKxRecorder::sUses.clear();
  CBaseToggle *imm = Toggle("imm");
  imm->Use(nullptr, nullptr, USE_TOGGLE, 0);
  EXPECT_EQ(UsedNames(), std::vector<std::string>{"u"});
  Settle(imm);
  EXPECT_EQ(imm->m_toggle_state, TS_AT_TOP);
  EXPECT_EQ(CKxRecorder::sUses.size(), 1u);
}

// A blocked door in immediate mode turns back alone.
TEST_F(KxDoorTest, BlockedImmediateDoorReversesAlone) {
  StartWithPlayer({Door("twin", {{"immediatemode", "1"}, {"wait", "2"}}),
                   Door("twin", {{"immediatemode", "1"}, {"wait", "2"}})});
  FireTargets("twin", nullptr, nullptr, USE_TOGGLE, 0);
  RunFrame();
  edict_t *first = g_engfuncs.find_entity_by_string(nullptr, "targetname", "twin");
  edict_t *second = g_engfuncs.find_entity_by_string(first, "targetname", "twin");
  auto *a = static_cast<CBaseToggle *>(CBaseEntity::Instance(first));
  auto *b = static_cast<CBaseToggle *>(CBaseEntity::Instance(second));
  a->Blocked(CBaseEntity::Instance(host.edict(1)));
  EXPECT_EQ(a->m_toggle_state, TS_GOING_DOWN);
  EXPECT_EQ(b->m_toggle_state, TS_GOING_UP);
}

// Without a speed a lever's door takes 10 seconds to any place; its ratio is
// the place it was told, at once.
TEST_F(KxDoorTest, MomentaryDoorFreeSpeedAndRatio) {
  StartWithPlayer({{{"classname", "momentary_door"}, {"model", "*1"}, {"targetname", "lever"},
                    {"angles", "0 -1 0"}}});
  CBaseToggle *lever = Toggle("lever");
  lever->Use(nullptr, nullptr, USE_ON, 1);
  EXPECT_EQ(lever->GetState(), STATE_OFF);  // only values move it
  lever->Use(nullptr, nullptr, USE_VALUE, 0.5f);
  EXPECT_FLOAT_EQ(lever->CalcRatio(nullptr), 0.5f);
  EXPECT_EQ(lever->GetState(), STATE_ON);
  for (int i = 0; i < 50; ++i) RunFrame();
  EXPECT_LT(lever->pev->origin.z, 30);
  EXPECT_GT(lever->pev->origin.z, 5);
  for (int i = 0; i < 55; ++i) RunFrame();
  EXPECT_NEAR(lever->pev->origin.z, 31, 1e-3);
  EXPECT_EQ(lever->GetState(), STATE_OFF);
  lever->Use(nullptr, nullptr, USE_VALUE, std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(lever->CalcRatio(nullptr), 0);
}

}  // namespace

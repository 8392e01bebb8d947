// Saving and restoring entities through the entry points, with the entity
// table and the global entity list.
#include "globalstate.h"
#include "save_fixture.h"

namespace {

// Counts what restoring asked of it.
class CCountingEntity : public CBaseEntity {
 public:
  // Nothing here sets the counters to zero. The checks for exact counts rely on the object's
  // memory being zeroed when GetClassPtr allocates it.
  void Spawn() override { ++m_spawns; }
  void Precache() override { ++m_precaches; }
  int ObjectCaps() override { return m_caps; }
  void OverrideReset() override { ++m_resets; }
  int m_caps;
  int m_spawns;
  int m_precaches;
  int m_resets;
};

class DispatchSaveTest : public SaveFixture {
 protected:
  // The state table is one global object that outlives a test, so it is emptied before and after
  // each. The current map goes into both the globals and the save block, because a global entity
  // whose record names another map is put to sleep.
  void SetUp() override {
    SaveFixture::SetUp();
    gGlobalState.ClearStates();
    host.globals().map_name = ALLOC_STRING("map1");
    std::snprintf(block.current_map_name, sizeof(block.current_map_name), "map1");
  }
  void TearDown() override { gGlobalState.ClearStates(); }

  CCountingEntity *NewCounting(const char *classname, int caps = FCAP_ACROSS_TRANSITION) {
    edict_t *e = host.createEntity();
    CCountingEntity *entity = GetClassPtr(reinterpret_cast<CCountingEntity *>(&e->v));
    entity->pev->classname = ALLOC_STRING(classname);
    entity->m_caps = caps;
    return entity;
  }
  // Saves the entity as row 0 and rewinds the block for reading.
  void SaveAsRow(CBaseEntity *entity) {
    // The table is emptied first so that the entity becomes row 0, the row current_index then
    // names. DispatchSave fills in the row's location, size and class name itself.
    table.clear();
    AddRow(entity->edict());
    block.current_index = 0;
    host.game().DispatchSave(entity->edict(), &block);
    Rewind();
  }
  // Restores the data of row 0 into the entity as that row's entity.
  int RestoreRow(CBaseEntity *entity, int global) {
    // Row 0 is pointed at the receiving entity, and both size and current_data go back to the
    // row's start, so one SaveAsRow can feed several restores into different entities.
    table[0].edict = entity->edict();
    block.current_index = 0;
    block.size = table[0].location;
    block.current_data = block.base_data + table[0].location;
    return host.game().DispatchRestore(entity->edict(), &block, global);
  }
};

}  // namespace

// A pusher's nextthink runs on its own ltime, so what counts is the delay, 7 - 5 = 2. Saving moves
// ltime to the block's time, 20, and nextthink to 20 + 2 = 22.
TEST_F(DispatchSaveTest, PusherKeepsItsThinkDelayAndTheRowIsFilled) {
  CCountingEntity *door = NewCounting("func_door");
  door->pev->movetype = MOVETYPE_PUSH;
  door->pev->ltime = 5;
  door->pev->nextthink = 7;
  block.time = 20;
  SaveAsRow(door);
  EXPECT_EQ(host.globals().time, 20.0f);
  EXPECT_EQ(door->pev->ltime, 20.0f);
  EXPECT_EQ(door->pev->nextthink, 22.0f);
  EXPECT_EQ(table[0].location, 0);
  EXPECT_EQ(table[0].size, written);
  EXPECT_GT(written, 0);
  EXPECT_STREQ(STRING(table[0].classname), "func_door");
}

// Any write to the row would replace the values 77, 88 and 5, so finding them unchanged shows that
// FCAP_DONT_SAVE stops the save before the table is touched.
TEST_F(DispatchSaveTest, UnsavedEntityWritesNothingAndLeavesItsRow) {
  CCountingEntity *corpse = NewCounting("bodyque", FCAP_DONT_SAVE);
  AddRow(corpse->edict());
  table[0].location = 77;
  table[0].size = 88;
  table[0].classname = 5;
  host.game().DispatchSave(corpse->edict(), &block);
  EXPECT_EQ(block.size, 0);
  EXPECT_EQ(table[0].location, 77);
  EXPECT_EQ(table[0].size, 88);
  EXPECT_EQ(table[0].classname, 5);
}

// Of the two rows, index 1 belongs to the other entity; 5 lies past the end and -1 before the
// start. Each gives one alert, and the entity's data is still appended to the block.
TEST_F(DispatchSaveTest, WrongTableIndexIsReportedAndTheSaveGoesOn) {
  CCountingEntity *a = NewCounting("info_null");
  CCountingEntity *b = NewCounting("info_null");
  AddRow(a->edict());
  AddRow(b->edict());
  for (int index : {1, 5, -1}) {
    block.current_index = index;
    const int before = block.size;
    host.game().DispatchSave(a->edict(), &block);
    EXPECT_GT(block.size, before) << index;
  }
  EXPECT_EQ(AlertCount("ENTITY TABLE OR INDEX IS WRONG!!!!\n"), 3);
  EXPECT_EQ(table[0].size, 0);  // row 0 was never the current one
}

// One saved row is read into two fresh entities. FCAP_MUST_SPAWN leads to one Spawn call, its
// absence to one Precache call, and the saved fields arrive either way.
TEST_F(DispatchSaveTest, RestoreSpawnsOrPrecachesByCapability) {
  CCountingEntity *saved = NewCounting("info_null");
  saved->pev->origin = Vector(1, 2, 3);
  saved->pev->targetname = ALLOC_STRING("spot");
  SaveAsRow(saved);

  struct Case {
    int caps, spawns, precaches;
  } const cases[] = {{FCAP_ACROSS_TRANSITION, 0, 1}, {FCAP_MUST_SPAWN, 1, 0}};
  for (const Case &c : cases) {
    CCountingEntity *fresh = NewCounting("info_null", c.caps);
    EXPECT_EQ(RestoreRow(fresh, 0), 0);
    EXPECT_EQ(fresh->pev->origin, Vector(1, 2, 3));
    EXPECT_STREQ(STRING(fresh->pev->targetname), "spot");
    EXPECT_EQ(fresh->m_spawns, c.spawns);
    EXPECT_EQ(fresh->m_precaches, c.precaches);
  }
}

// The state table chooses between three outcomes for the same saved door. With no entry, the
// restore reports it and adds one that is on. With an entry for another map, the copy goes dormant
// and undrawn. With a dead entry, the restore returns -1.
TEST_F(DispatchSaveTest, GlobalNamesDecideAfterRestore) {
  CCountingEntity *saved = NewCounting("func_door");
  saved->pev->globalname = ALLOC_STRING("door1");
  SaveAsRow(saved);

  CCountingEntity *first = NewCounting("func_door");
  EXPECT_EQ(RestoreRow(first, 0), 0);
  EXPECT_EQ(AlertCount("Global Entity door1 (func_door) not in table!!!\n"), 1);
  ASSERT_NE(gGlobalState.EntityFromTable(first->pev->globalname), nullptr);
  EXPECT_EQ(gGlobalState.EntityGetState(first->pev->globalname), GLOBAL_ON);

  gGlobalState.EntityUpdate(first->pev->globalname, ALLOC_STRING("map2"));
  CCountingEntity *elsewhere = NewCounting("func_door");
  EXPECT_EQ(RestoreRow(elsewhere, 0), 0);
  EXPECT_TRUE(elsewhere->IsDormant());
  EXPECT_NE(elsewhere->pev->effects & EF_NODRAW, 0);

  gGlobalState.EntitySetState(first->pev->globalname, GLOBAL_DEAD);
  CCountingEntity *dead = NewCounting("func_door");
  EXPECT_EQ(RestoreRow(dead, 0), -1);
}

TEST_F(DispatchSaveTest, GlobalEntityIsRestoredOverItsLiveCopy) {
  CCountingEntity *saved = NewCounting("func_train");
  saved->pev->globalname = ALLOC_STRING("train");
  saved->pev->model = ALLOC_STRING("*1");  // carries the global flag: the live copy keeps its own
  saved->pev->origin = Vector(10, 0, 0);
  saved->pev->mins = Vector(-4, -4, -4);
  saved->pev->health = 55;
  SaveAsRow(saved);
  host.freeEntity(saved->edict());  // the level being entered has only its own copy

  CCountingEntity *live = NewCounting("func_train");
  live->pev->globalname = ALLOC_STRING("train");
  live->pev->model = ALLOC_STRING("*7");
  // The mins differ, -4 saved and -2 live, so the restore has a difference to shift the landmark
  // offset by; a shift left in place would fail the zero check below.
  live->pev->mins = Vector(-2, -2, -2);
  CCountingEntity *placeholder = NewCounting("func_train");

  // Not in the list: the saved copy is outdated and nothing is read.
  EXPECT_EQ(RestoreRow(placeholder, 1), 0);
  EXPECT_EQ(live->pev->health, 0);

  gGlobalState.EntityAdd(ALLOC_STRING("train"), ALLOC_STRING("map1"), GLOBAL_ON);
  block.landmark_offset = Vector(0, 0, 0);
  // The data goes into the live copy found by its global name, not into the entity passed in: live
  // gets health 55 and one OverrideReset call, while the placeholder stays at 0.
  EXPECT_EQ(RestoreRow(placeholder, 1), 0);
  EXPECT_EQ(live->pev->health, 55);
  EXPECT_STREQ(STRING(live->pev->model), "*7");
  EXPECT_EQ(live->m_resets, 1);
  EXPECT_EQ(placeholder->pev->health, 0);
  EXPECT_EQ(block.landmark_offset, Vector(0, 0, 0));  // put back after the shift

  // A live copy of another class is left alone, and the saved copy refused.
  live->pev->classname = ALLOC_STRING("func_door");
  live->pev->health = 1;
  EXPECT_EQ(RestoreRow(placeholder, 1), -1);
  EXPECT_EQ(AlertCount("Global entity found train, wrong class func_door\n"), 1);
  EXPECT_EQ(live->pev->health, 1);
}

// A name is cut to 63 characters and a map name to 31, leaving room for the terminator. Adding the
// same name twice keeps both records, and a lookup gives the later one, here m2.
TEST_F(DispatchSaveTest, GlobalStateTableCutsNamesAndFindsTheNewest) {
  const std::string long_name(80, 'n');
  const std::string long_map(40, 'm');
  gGlobalState.EntityAdd(ALLOC_STRING(long_name.c_str()), ALLOC_STRING(long_map.c_str()), GLOBAL_ON);
  gGlobalState.EntityAdd(ALLOC_STRING("a"), ALLOC_STRING("m1"), GLOBAL_OFF);
  gGlobalState.EntityAdd(ALLOC_STRING("a"), ALLOC_STRING("m2"), GLOBAL_DEAD);
  EXPECT_EQ(gGlobalState.Count(), 3);
  const globalentity_t *newest = gGlobalState.EntityFromTable(ALLOC_STRING("a"));
  ASSERT_NE(newest, nullptr);
  EXPECT_STREQ(newest->levelName, "m2");
  EXPECT_EQ(gGlobalState.EntityGetState(ALLOC_STRING("missing")), GLOBAL_OFF);
  EXPECT_EQ(gGlobalState.EntityFromTable(0), nullptr);

  // The cut name is kept in full up to its field; it no longer equals the long one.
  EXPECT_EQ(gGlobalState.EntityFromTable(ALLOC_STRING(long_name.c_str())), nullptr);
  const globalentity_t *cut = gGlobalState.EntityFromTable(ALLOC_STRING(long_name.substr(0, 63).c_str()));
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(std::string(cut->levelName), long_map.substr(0, 31));

  gGlobalState.EntityUpdate(ALLOC_STRING("a"), ALLOC_STRING(long_map.c_str()));
  EXPECT_EQ(std::string(gGlobalState.EntityFromTable(ALLOC_STRING("a"))->levelName), long_map.substr(0, 31));
  gGlobalState.EntitySetState(ALLOC_STRING("a"), GLOBAL_ON);
  EXPECT_EQ(gGlobalState.EntityGetState(ALLOC_STRING("a")), GLOBAL_ON);
}

// The record keeps 31 of the map name's 40 characters, so comparing it with the full name would
// find a mismatch and put the door to sleep as if it belonged to another map. Both spawning and
// restoring are covered.
TEST_F(DispatchSaveTest, AMapNameLongerThanTheRecordKeepsItsGlobalEntitiesAwake) {
  const std::string long_map(40, 'm');
  host.globals().map_name = ALLOC_STRING(long_map.c_str());
  std::snprintf(block.current_map_name, sizeof(block.current_map_name), "%s", long_map.c_str());
  gGlobalState.EntityAdd(ALLOC_STRING("door1"), host.globals().map_name, GLOBAL_ON);

  CCountingEntity *spawned = NewCounting("func_door");
  spawned->pev->globalname = ALLOC_STRING("door1");
  EXPECT_EQ(host.game().DispatchSpawn(spawned->edict()), 0);
  EXPECT_FALSE(spawned->IsDormant());

  SaveAsRow(spawned);
  CCountingEntity *restored = NewCounting("func_door");
  EXPECT_EQ(RestoreRow(restored, 0), 0);
  EXPECT_FALSE(restored->IsDormant());
}

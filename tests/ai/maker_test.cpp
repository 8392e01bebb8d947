// Monster makers, spawned as a map spawns them, making monsters of a test
// class through the engine's create-by-name: counts, the live-child limit,
// fading children, an occupied place, an unknown class and cyclic makers;
// and the plain monsters maps place for scenes.
#include <string>
#include <vector>

#include "ai_fixture.h"
#include "world_fixture.h"

extern "C" {
void monstermaker(entvars_t *pev);
void monster_generic(entvars_t *pev);
void monster_player(entvars_t *pev);
}

namespace {

// The monster the makers make.
class CMadeMonster : public CTestMonster {
 public:
  void Spawn() override {
    pev->health = 20;
    pev->solid = SOLID_SLIDEBOX;
    pev->movetype = MOVETYPE_STEP;
    UTIL_SetSize(pev, Vector(-16, -16, 0), Vector(16, 16, 72));
    UTIL_SetOrigin(pev, pev->origin);
    MonsterInit();
  }
};

void MadeMonsterFactory(entvars_t *pev) { GetClassPtr(reinterpret_cast<CMadeMonster *>(pev)); }

// A monster that its spawn refuses, as the rules do when they forbid monsters.
class CRefusedMonster : public CMadeMonster {
 public:
  static inline int sSpawns = 0;
  void Spawn() override {
    ++sSpawns;
    CMadeMonster::Spawn();
    pev->flags |= FL_KILLME;
  }
};

void RefusedMonsterFactory(entvars_t *pev) { GetClassPtr(reinterpret_cast<CRefusedMonster *>(pev)); }

class MakerTest : public AiFixture {
 protected:
  void SetUp() override {
    AiFixture::SetUp();
    host.worldBoxes.push_back({Vector(-2048, -2048, -64), Vector(2048, 2048, 0)});
    host.linkedSymbols = [](const std::string &name) -> void * {
      if (name == "monster_refused") return reinterpret_cast<void *>(RefusedMonsterFactory);
      return name == "monster_made" ? reinterpret_cast<void *>(MadeMonsterFactory) : nullptr;
    };
  }

  edict_t *Maker(const Keys &keys) {
    Keys all = {{"monstertype", "monster_made"}, {"origin", "0 0 40"}, {"delay", "0.5"}};
    all.insert(all.end(), keys.begin(), keys.end());
    return SpawnWithKeys(host, monstermaker, "monstermaker", all);
  }
  std::vector<CBaseMonster *> Made() {
    std::vector<CBaseMonster *> out;
    for (CBaseEntity *e = UTIL_FindEntityByClassname(nullptr, "monster_made"); e;
         e = UTIL_FindEntityByClassname(e, "monster_made"))
      out.push_back(e->MyMonsterPointer());
    return out;
  }
  // Moves every monster made off the maker's place, so the next one fits.
  void ClearThePlace() {
    float x = 200;
    for (CBaseMonster *m : Made()) {
      UTIL_SetOrigin(m->pev, Vector(x, 0, 0));
      x += 100;
    }
  }
  void RunClearing(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5f); ++i) {
      Frames(1);
      ClearThePlace();
    }
  }
  static void Use(edict_t *e) {
    CBaseEntity *maker = CBaseEntity::Instance(e);
    maker->Use(maker, maker, USE_TOGGLE, 0);
  }
};

TEST_F(MakerTest, CountsLimitsAndNames) {
  Maker({{"monstercount", "3"}, {"netname", "spawned"}});
  RunClearing(3);
  const auto made = Made();
  ASSERT_EQ(made.size(), 3u) << "the count is spent";
  for (CBaseMonster *m : made) {
    EXPECT_STREQ(STRING(m->pev->targetname), "spawned");
    EXPECT_TRUE(m->pev->spawnflags & MONSTER_SF_NO_DROP);
    EXPECT_FALSE(FNullEnt(m->pev->owner));
  }
}

// Down to a limit of one: a single live child at a time.
TEST_F(MakerTest, TheLiveChildLimitWaitsForADeath) {
  for (const size_t limit : {2u, 1u}) {
    SCOPED_TRACE(limit);
    edict_t *maker = Maker({{"monstercount", "-1"}, {"m_imaxlivechildren", std::to_string(limit)}});
    RunClearing(3);
    auto made = Made();
    ASSERT_EQ(made.size(), limit);
    made[0]->Killed(made[0]->pev, 1);
    RunClearing(1);
    EXPECT_EQ(Made().size(), limit + 1);
    for (CBaseMonster *m : Made()) host.freeEntity(m->edict());
    host.freeEntity(maker);
  }
}

// One monster is the map's: its corpse stays. Of many, every corpse fades.
TEST_F(MakerTest, OnlyTheChildrenOfAMakerOfManyFade) {
  for (const char *count : {"1", "2"}) {
    edict_t *maker = Maker({{"monstercount", count}});
    RunClearing(1);
    auto made = Made();
    ASSERT_FALSE(made.empty()) << count;
    made[0]->Killed(made[0]->pev, 1);
    EXPECT_EQ(FNullEnt(made[0]->pev->owner), std::string(count) == "1") << count;
    for (CBaseMonster *m : made) host.freeEntity(m->edict());
    host.freeEntity(maker);
  }
}

TEST_F(MakerTest, AnOccupiedPlaceOrAnUnknownClassMakesNothing) {
  CTestPlayer *player = Player(1, Vector(30, -30, 36));
  Maker({{"monstercount", "1"}});
  Frames(12);
  EXPECT_TRUE(Made().empty()) << "a player stands in the way";
  UTIL_SetOrigin(player->pev, Vector(60, 0, 36));
  Frames(6);
  EXPECT_EQ(Made().size(), 1u);

  Maker({{"monstercount", "1"}, {"monstertype", "monster_nothing"}, {"origin", "500 500 40"}});
  Frames(16);
  EXPECT_GE(AlertCount("NULL Ent in MonsterMaker!\n"), 2) << "every attempt: a count of one is never spent";
}

// A child removed at its spawn never dies: the maker does not wait for it.
TEST_F(MakerTest, AChildRefusedAtItsSpawnDoesNotHoldALiveSlot) {
  CRefusedMonster::sSpawns = 0;
  edict_t *endless = Maker({{"monstertype", "monster_refused"}, {"monstercount", "-1"}, {"m_imaxlivechildren", "1"}});
  Frames(22);
  EXPECT_GE(CRefusedMonster::sSpawns, 3);
  EXPECT_TRUE(Made().empty());
  host.freeEntity(endless);

  CRefusedMonster::sSpawns = 0;
  Maker({{"monstertype", "monster_refused"}, {"monstercount", "2"}, {"origin", "500 500 40"}});
  Frames(22);
  EXPECT_EQ(CRefusedMonster::sSpawns, 2) << "a refused child still spends the count";
}

TEST_F(MakerTest, ACyclicMakerMakesOnePerTrigger) {
  edict_t *maker = Maker({{"targetname", "gate"}, {"spawnflags", "4"}, {"monstercount", "-1"}});
  Frames(10);
  EXPECT_TRUE(Made().empty());
  for (size_t i = 1; i <= 3; ++i) {
    Use(maker);
    ClearThePlace();
    EXPECT_EQ(Made().size(), i);
  }
}

// Plain monsters for scenes: the box follows the model, and the not-solid
// flag leaves a monster that blocks nothing and takes no damage.
TEST_F(MakerTest, GenericMonstersTakeTheirBoxFromTheModel) {
  const struct {
    EntityFactoryFn factory;
    const char *classname;
    const char *model;
    const char *flags;
    float minZ;
    int solid;
  } kCases[] = {
      {monster_generic, "monster_generic", "models/holo.mdl", "0", -36, SOLID_SLIDEBOX},
      {monster_generic, "monster_generic", "models/player.mdl", "0", -36, SOLID_SLIDEBOX},
      {monster_generic, "monster_generic", "models/crate.mdl", "4", 0, SOLID_NOT},
      {monster_player, "monster_player", "models/crate.mdl", "0", -36, SOLID_SLIDEBOX},
  };
  for (const auto &c : kCases) {
    edict_t *e = SpawnWithKeys(host, c.factory, c.classname, {{"model", c.model}, {"spawnflags", c.flags}});
    ASSERT_NE(e, nullptr);
    EXPECT_FLOAT_EQ(e->v.mins.z, c.minZ) << c.model;
    EXPECT_FLOAT_EQ(e->v.maxs.z, c.minZ + 72) << c.model;
    EXPECT_EQ(e->v.solid, c.solid) << c.model;
    EXPECT_EQ(e->v.takedamage, c.solid == SOLID_NOT ? DAMAGE_NO : DAMAGE_AIM) << c.model;
    EXPECT_EQ(CBaseEntity::Instance(e)->Classify(), CLASS_PLAYER_ALLY);
    host.freeEntity(e);
  }
}

}  // namespace

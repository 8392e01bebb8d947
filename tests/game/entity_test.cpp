// The entity base class with the game code linked into the test program.
#include <gtest/gtest.h>

#include <cstring>

#include "game_entry.h"
#include "host.h"
#include "util.h"

// Tests the base entity on its own: handles, world bounds, damage, healing, toggling, creation by
// name and collision boxes. Set-up attaches the linked game code to a new host, and this must come
// first because entities are made by the host and the game calls back through the function table
// it was given. The tests then write an entity's variables directly and call its methods, or go
// through the host's dispatch functions. The function table is global, so a test that replaces an
// entry puts it back.
extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
// The other direction of the exchange: this one fills the table of game functions that the host
// calls.
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

namespace {

class EntityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
  }
  // The entity's object is built on the variables of a new engine slot, so pev and edict() lead
  // back to that slot.
  CBaseEntity *NewEntity() {
    edict_t *e = host.createEntity();
    return GetClassPtr(reinterpret_cast<CBaseEntity *>(&e->v));
  }
  vt::host::Host host;
};

}  // namespace

TEST_F(EntityTest, HandleGoesNullWhenItsSlotIsReused) {
  CBaseEntity *entity = NewEntity();
  // Kept apart because the entity pointer must not be used once its slot has been freed.
  edict_t *slot = entity->edict();
  EHANDLE handle;
  handle = entity;
  EXPECT_TRUE(handle);
  EXPECT_EQ(static_cast<CBaseEntity *>(handle), entity);

  host.freeEntity(slot);
  EXPECT_FALSE(handle);
  CBaseEntity *reused = NewEntity();
  // Without the same slot the checks below would prove nothing. The address is in use again, so a
  // handle that compared only addresses would now return the newcomer.
  ASSERT_EQ(reused->edict(), slot);
  EXPECT_FALSE(handle);
  EXPECT_EQ(static_cast<CBaseEntity *>(handle), nullptr);

  handle = nullptr;
  EXPECT_FALSE(handle);
}

TEST_F(EntityTest, IsInWorldBoundsAreExclusive) {
  CBaseEntity *entity = NewEntity();
  struct Case {
    // The limits are 4096 for a coordinate and 2000 for a speed, on either side of zero, and the
    // limit itself is already outside.
    Vector origin, velocity;
    int expected;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}, 1},
      {{4095.9f, -4095.9f, 0}, {1999, -1999, 0}, 1},
      {{4096, 0, 0}, {0, 0, 0}, 0},
      {{0, 0, -4096}, {0, 0, 0}, 0},
      {{0, 0, 0}, {0, -2000, 0}, 0},
      {{0, 0, 0}, {0, 0, 2000}, 0},
  };
  for (const Case &c : cases) {
    entity->pev->origin = c.origin;
    entity->pev->velocity = c.velocity;
    EXPECT_EQ(entity->IsInWorld(), c.expected) << c.origin.x << " " << c.velocity.y;
  }
}

TEST_F(EntityTest, DamagePushesWalkersByVolumeAndCaps) {
  CBaseEntity *inflictor = NewEntity();
  inflictor->pev->origin = Vector(-100, 0, 0);
  inflictor->pev->absmin = Vector(-101, -1, -1);
  inflictor->pev->absmax = Vector(-99, 1, 1);
  inflictor->pev->solid = SOLID_BBOX;

  // A push is damage times 73728 (32 * 32 * 72) divided by the target's volume, times 5. For 300
  // damage that gives 1500, which is cut to 1000.
  struct Case {
    Vector size;
    float damage;
    float push;
  } cases[] = {
      {{32, 32, 72}, 10, 50},    // 10 * 73728 / 73728 * 5
      {{32, 32, 72}, 300, 1000},  // capped
      {{0, 32, 72}, 10, 1000},   // no volume: the cap, without dividing
      {{0, 32, 72}, 0, 0},       // no damage pushes nothing
      {{32, 32, 72}, 0, 0},
      {{32, 32, 72}, -5, -25},   // negative damage pulls by the same rule
      {{0, 32, 72}, -5, 0},      // but never without bound
  };
  for (const Case &c : cases) {
    // A new target for each case, since the push is added to whatever velocity is there.
    CBaseEntity *target = NewEntity();
    target->pev->movetype = MOVETYPE_STEP;
    target->pev->takedamage = DAMAGE_YES;
    target->pev->health = 1000;
    target->pev->size = c.size;
    // The box is centred on the origin, level with the inflictor at x = -100, so the push has no y
    // part.
    target->pev->absmin = c.size * -0.5f;
    target->pev->absmax = c.size * 0.5f;
    target->TakeDamage(inflictor->pev, inflictor->pev, c.damage, 0);
    EXPECT_NEAR(target->pev->velocity.x, c.push, 1e-3) << c.damage;
    EXPECT_EQ(target->pev->velocity.y, 0);
    EXPECT_NEAR(g_vecAttackDir.x, -1, 1e-6);
  }
}

TEST_F(EntityTest, DeathRemovesThroughTheEngine) {
  CBaseEntity *entity = NewEntity();
  entity->pev->takedamage = DAMAGE_YES;
  entity->pev->health = 5;
  entity->pev->targetname = host.allocString("victim");
  // Damage equal to the health is enough to kill, and a killing blow returns 0.
  EXPECT_EQ(entity->TakeDamage(entity->pev, entity->pev, 5, 0), 0);
  EXPECT_EQ(entity->pev->deadflag, DEAD_DEAD);
  EXPECT_EQ(entity->pev->takedamage, 0);
  // The entity is only flagged here, so its variables can still be read.
  EXPECT_TRUE(entity->pev->flags & FL_KILLME);
  EXPECT_EQ(entity->pev->targetname, 0);
}

TEST_F(EntityTest, TakeHealthCapsAtMaximum) {
  CBaseEntity *entity = NewEntity();
  entity->pev->takedamage = DAMAGE_YES;
  entity->pev->health = 90;
  entity->pev->max_health = 100;
  // 90 + 25 would be 115; the health stops at 100 and the result still says that something was
  // given.
  EXPECT_EQ(entity->TakeHealth(25, 0), 1);
  EXPECT_EQ(entity->pev->health, 100);
  EXPECT_EQ(entity->TakeHealth(25, 0), 0);
}

TEST_F(EntityTest, ShouldToggleChangesOnlyWhenNeeded) {
  CBaseEntity *entity = NewEntity();
  EXPECT_EQ(entity->ShouldToggle(USE_ON, 0), 1);
  EXPECT_EQ(entity->ShouldToggle(USE_ON, 1), 0);
  EXPECT_EQ(entity->ShouldToggle(USE_OFF, 0), 0);
  EXPECT_EQ(entity->ShouldToggle(USE_OFF, 1), 1);
  EXPECT_EQ(entity->ShouldToggle(USE_SET, 1), 1);
  EXPECT_EQ(entity->ShouldToggle(USE_TOGGLE, 0), 1);
}

TEST_F(EntityTest, CreateOfAnUnknownClassSaysSo) {
  // Linked game code has no exported factories to find.
  EXPECT_EQ(CBaseEntity::Create("monster_nobody", Vector(0, 0, 0), Vector(0, 0, 0)), nullptr);
  EXPECT_TRUE(host.hasAlert("NULL Ent in Create!\n"));
}

TEST_F(EntityTest, CreateAndPrecacheOtherHandTheEngineACopyOfTheClassName) {
  // Static because the replacement must be a plain function pointer, and a lambda that becomes one
  // cannot capture a local.
  static string_t given;
  const auto original = g_engfuncs.create_named_entity;
  g_engfuncs.create_named_entity = [](string_t classname) -> edict_t * {
    given = classname;
    return nullptr;
  };
  // A text in engine memory, which the engine will reuse for something else.
  char *reused = const_cast<char *>(STRING(ALLOC_STRING("env_message")));
  CBaseEntity::Create(reused, Vector(0, 0, 0), Vector(0, 0, 0));
  const string_t fromCreate = given;
  UTIL_PrecacheOther(reused);
  const string_t fromPrecache = given;
  // The text is spoiled after both calls and before the comparison, so a name that still pointed
  // into it would now read as x's.
  std::memset(reused, 'x', std::strlen(reused));
  g_engfuncs.create_named_entity = original;

  EXPECT_STREQ(STRING(fromCreate), "env_message");
  EXPECT_STREQ(STRING(fromPrecache), "env_message");
}

TEST_F(EntityTest, CollisionBoxOfRotatedBrushHoldsEveryRotation) {
  CBaseEntity *entity = NewEntity();
  entity->pev->solid = SOLID_BSP;
  entity->pev->origin = Vector(10, 0, 0);
  entity->pev->mins = Vector(-8, -2, -1);
  entity->pev->maxs = Vector(4, 2, 30);
  entity->pev->angles = Vector(0, 45, 0);
  host.game().DispatchObjectCollsionBox(entity->edict());
  // With any rotation the box becomes a cube from the largest extent, here 30, plus 1: 10 - 31 =
  // -21 and 10 + 31 = 41.
  EXPECT_EQ(entity->pev->absmin, Vector(-21, -31, -31));
  EXPECT_EQ(entity->pev->absmax, Vector(41, 31, 31));

  entity->pev->angles = Vector(0, 0, 0);
  host.game().DispatchObjectCollsionBox(entity->edict());
  // Unrotated, the real extents are used with a margin of 1: 10 - 8 - 1 = 1 and 10 + 4 + 1 = 15.
  EXPECT_EQ(entity->pev->absmin, Vector(1, -3, -2));
  EXPECT_EQ(entity->pev->absmax, Vector(15, 3, 31));
}

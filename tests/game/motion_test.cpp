// The host's motion of falling, bouncing, flying and stepping entities, the
// touches their moves cause, hit groups on traces and light levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "host.h"
#include "util.h"

extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

namespace {

// Writes down every entity that touched it, with its own on-ground bit at
// that moment.
class CTouchLog : public CBaseEntity {
 public:
  void Touch(CBaseEntity *other) override {
    touched.push_back(other);
    grounded.push_back((pev->flags & FL_ONGROUND) != 0);
  }
  std::vector<CBaseEntity *> touched;
  std::vector<bool> grounded;
};

// Thinks remove another entity, or count in a tally the test keeps.
class CRemovingThinker : public CTouchLog {
 public:
  void RemoveVictim() {
    UTIL_Remove(victim);
    ++*tally;
  }
  void Count() { ++*tally; }
  CBaseEntity *victim = nullptr;
  int *tally = nullptr;
};

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console.install(host.engine());
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
    world = Object(host.edict(0));
    world->pev->solid = SOLID_BSP;
    host.worldBoxes.push_back({Vector(-1024, -1024, -64), Vector(1024, 1024, 0)});  // the floor
  }

  // Placing the object constructs its logs.
  CTouchLog *Object(edict_t *e) { return GetClassPtr(reinterpret_cast<CTouchLog *>(&e->v)); }
  void TearDown() override {
    // Private data is freed without destructors: give the logs back here.
    for (int i = 0; i < host.globals().max_entities; ++i) {
      edict_t *e = host.edict(i);
      if (e->free || !e->private_data) continue;
      auto *log = static_cast<CTouchLog *>(static_cast<CBaseEntity *>(e->private_data));
      log->touched.~vector();
      log->grounded.~vector();
    }
  }

  CTouchLog *Box(int movetype, int solid, const Vector &origin, const Vector &half) {
    CTouchLog *object = Object(host.createEntity());
    object->pev->movetype = movetype;
    object->pev->solid = solid;
    UTIL_SetSize(object->pev, -half, half);
    UTIL_SetOrigin(object->pev, origin);
    return object;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) host.runFrame(0.1f);
  }

  vt::host::Host host;
  vt::host::Console console;
  CTouchLog *world = nullptr;
};

}  // namespace

TEST_F(MotionTest, TossedBoxFallsLandsOnTheFloorAndTouchesIt) {
  CTouchLog *crate = Box(MOVETYPE_TOSS, SOLID_BBOX, Vector(0, 0, 100), Vector(8, 8, 8));
  crate->pev->avelocity = Vector(0, 90, 0);
  host.runFrame(0.1f);
  EXPECT_FLOAT_EQ(crate->pev->velocity.z, -80);  // 800 units/s² for 0.1 s
  EXPECT_FLOAT_EQ(crate->pev->origin.z, 92);
  EXPECT_FLOAT_EQ(crate->pev->angles.y, 9);
  EXPECT_FALSE(crate->pev->flags & FL_ONGROUND);

  Frames(10);
  EXPECT_FLOAT_EQ(crate->pev->origin.z, 8);  // resting on the floor's face
  EXPECT_TRUE(crate->pev->flags & FL_ONGROUND);
  EXPECT_EQ(crate->pev->groundentity, host.edict(0));
  EXPECT_EQ(crate->pev->velocity, Vector(0, 0, 0));
  EXPECT_EQ(crate->pev->avelocity, Vector(0, 0, 0));
  // Both sides touched once, at the impact: the mover not on the ground yet.
  ASSERT_EQ(crate->touched.size(), 1u);
  EXPECT_EQ(crate->touched[0], world);
  EXPECT_FALSE(crate->grounded[0]);
  ASSERT_EQ(world->touched.size(), 1u);
  EXPECT_EQ(world->touched[0], crate);

  // A thrown body leaves the ground again.
  crate->pev->velocity = Vector(0, 0, 200);
  host.runFrame(0.1f);
  EXPECT_FALSE(crate->pev->flags & FL_ONGROUND);
  EXPECT_GT(crate->pev->origin.z, 8);
}

TEST_F(MotionTest, BouncerReboundsUntilSlowThenRests) {
  CTouchLog *ball = Box(MOVETYPE_BOUNCE, SOLID_BBOX, Vector(0, 0, 20), Vector(2, 2, 2));
  ball->pev->velocity = Vector(0, 0, -400);
  host.runFrame(0.1f);
  // -480 after gravity, 1.5 x its inward part taken away: 240 up.
  EXPECT_FLOAT_EQ(ball->pev->velocity.z, 240);
  EXPECT_FALSE(ball->pev->flags & FL_ONGROUND);
  ASSERT_EQ(ball->touched.size(), 1u);
  EXPECT_FALSE(ball->grounded[0]);
  Frames(60);
  EXPECT_TRUE(ball->pev->flags & FL_ONGROUND);
  EXPECT_EQ(ball->pev->velocity, Vector(0, 0, 0));
  EXPECT_FLOAT_EQ(ball->pev->origin.z, 2);
}

TEST_F(MotionTest, FlyerKeepsItsHeightAndSlidesAlongWalls) {
  host.worldBoxes.push_back({Vector(100, -512, 0), Vector(200, 512, 512)});
  CTouchLog *flyer = Box(MOVETYPE_FLY, SOLID_BBOX, Vector(0, 0, 100), Vector(4, 4, 4));
  flyer->pev->velocity = Vector(500, 300, 0);
  Frames(3);
  EXPECT_FLOAT_EQ(flyer->pev->origin.z, 100);
  EXPECT_FLOAT_EQ(flyer->pev->origin.x, 96);           // stopped on the wall's face
  EXPECT_EQ(flyer->pev->velocity, Vector(0, 300, 0));  // only the part along the wall is left
  EXPECT_FALSE(flyer->touched.empty());
}

TEST_F(MotionTest, SteppingMonsterFallsUnlessGroundedFlyingOrSwimming) {
  CTouchLog *walker = Box(MOVETYPE_STEP, SOLID_SLIDEBOX, Vector(0, 0, 50), Vector(16, 16, 16));
  CTouchLog *flier = Box(MOVETYPE_STEP, SOLID_SLIDEBOX, Vector(100, 0, 50), Vector(16, 16, 16));
  flier->pev->flags |= 1;  // flies
  Frames(20);
  EXPECT_FLOAT_EQ(walker->pev->origin.z, 16);
  EXPECT_TRUE(walker->pev->flags & FL_ONGROUND);
  EXPECT_FLOAT_EQ(flier->pev->origin.z, 50);

  // Pushed along the ground it slows to a stop.
  walker->pev->velocity = Vector(300, 0, 0);
  Frames(10);
  EXPECT_EQ(walker->pev->velocity, Vector(0, 0, 0));
  EXPECT_GT(walker->pev->origin.x, 0);
  EXPECT_FLOAT_EQ(walker->pev->origin.z, 16);
}

TEST_F(MotionTest, TriggersAreTouchedByOverlappingSolidsOnly) {
  CTouchLog *trigger = Box(MOVETYPE_NONE, SOLID_TRIGGER, Vector(0, 0, 40), Vector(32, 32, 32));
  CTouchLog *ghost = Box(MOVETYPE_TOSS, SOLID_NOT, Vector(0, 0, 60), Vector(4, 4, 4));
  CTouchLog *other_trigger = Box(MOVETYPE_TOSS, SOLID_TRIGGER, Vector(10, 0, 60), Vector(4, 4, 4));
  CTouchLog *crate = Box(MOVETYPE_TOSS, SOLID_BBOX, Vector(-10, 0, 60), Vector(4, 4, 4));
  host.runFrame(0.1f);
  ASSERT_EQ(trigger->touched.size(), 1u);
  EXPECT_EQ(trigger->touched[0], crate);
  EXPECT_TRUE(crate->touched.empty());  // a trigger is touched, it does not touch back
  EXPECT_TRUE(ghost->touched.empty());
  EXPECT_TRUE(other_trigger->touched.empty());

  // Walking into the trigger touches it too; a walker far away does not.
  CTouchLog *walker = Box(MOVETYPE_STEP, SOLID_SLIDEBOX, Vector(-100, 0, 16), Vector(16, 16, 16));
  walker->pev->flags |= FL_ONGROUND;
  EXPECT_EQ(host.engine().walk_move(walker->edict(), 0, 10, 0), 1);
  EXPECT_EQ(trigger->touched.size(), 1u);
  EXPECT_EQ(host.engine().walk_move(walker->edict(), 0, 40, 0), 1);
  ASSERT_EQ(trigger->touched.size(), 2u);
  EXPECT_EQ(trigger->touched[1], walker);
}

TEST_F(MotionTest, SolidsMeetingInFlightTouchEachOther) {
  CTouchLog *target = Box(MOVETYPE_NONE, SOLID_SLIDEBOX, Vector(100, 0, 100), Vector(16, 16, 16));
  CTouchLog *rocket = Box(MOVETYPE_FLYMISSILE, SOLID_BBOX, Vector(0, 0, 100), Vector(2, 2, 2));
  rocket->pev->velocity = Vector(1000, 0, 0);
  host.runFrame(0.1f);
  EXPECT_FLOAT_EQ(rocket->pev->origin.x, 82);
  ASSERT_EQ(rocket->touched.size(), 1u);
  EXPECT_EQ(rocket->touched[0], target);
  ASSERT_EQ(target->touched.size(), 1u);
  EXPECT_EQ(target->touched[0], rocket);
}

TEST_F(MotionTest, TracesCarryTheHitGroupTheHostAnswers) {
  CTouchLog *target = Box(MOVETYPE_NONE, SOLID_SLIDEBOX, Vector(100, 0, 36), Vector(16, 16, 36));
  host.hitGroup = [&](const edict_t *hit, const Vector &end) {
    return hit == target->edict() && end.z > 60 ? 1 : 3;
  };
  TraceResult tr;
  UTIL_TraceLine(Vector(0, 0, 64), Vector(200, 0, 64), dont_ignore_monsters, nullptr, &tr);
  EXPECT_EQ(tr.hit, target->edict());
  EXPECT_EQ(tr.hit_group, 1);
  EXPECT_EQ(host.globals().trace_hit_group, 1);
  UTIL_TraceLine(Vector(0, 0, 20), Vector(200, 0, 20), dont_ignore_monsters, nullptr, &tr);
  EXPECT_EQ(tr.hit_group, 3);
  UTIL_TraceLine(Vector(0, 0, 64), Vector(50, 0, 64), dont_ignore_monsters, nullptr, &tr);
  EXPECT_EQ(tr.hit, nullptr);
  EXPECT_EQ(tr.hit_group, 0);

  EXPECT_EQ(target->Illumination(), 0);
  host.illumination = [&](const edict_t *e) { return e == target->edict() ? 180 : 0; };
  EXPECT_EQ(target->Illumination(), 180);
}

TEST_F(MotionTest, AnEntityRemovedInAFrameNeitherThinksNorMovesAgain) {
  // The remover comes first in the frame; its victim, later in the slot
  // array, is due to think and to fall in the same frame.
  auto *remover = GetClassPtr(reinterpret_cast<CRemovingThinker *>(&host.createEntity()->v));
  auto *victim = GetClassPtr(reinterpret_cast<CRemovingThinker *>(&host.createEntity()->v));
  int removals = 0, victimThinks = 0;
  remover->victim = victim;
  remover->tally = &removals;
  victim->tally = &victimThinks;
  remover->SetThink(&CRemovingThinker::RemoveVictim);
  victim->SetThink(&CRemovingThinker::Count);
  victim->pev->movetype = MOVETYPE_TOSS;
  UTIL_SetOrigin(victim->pev, Vector(0, 0, 100));
  remover->pev->nextthink = victim->pev->nextthink = host.globals().time + 0.05f;
  edict_t *victimSlot = victim->edict();

  host.runFrame(0.1f);
  EXPECT_EQ(removals, 1);
  EXPECT_EQ(victimThinks, 0);
  EXPECT_TRUE(victimSlot->free);
}

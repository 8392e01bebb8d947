// Display monsters, the blood of scenes, cyclers and wreckage, spawned as a
// map spawns them and run by frames.
#include <string>
#include <vector>

#include "studio_builder.h"
#include "world_fixture.h"

extern "C" {
void monster_cine_scientist(entvars_t *pev);
void cine_blood(entvars_t *pev);
void cycler(entvars_t *pev);
void cycler_sprite(entvars_t *pev);
void cycler_wreckage(entvars_t *pev);
}

namespace {

class CineTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    vt::host::StudioModelDesc desc;
    vt::host::StudioSequence wave;
    wave.label = "wave";
    wave.frames = 11;  // one second at 10 frames a second
    desc.sequences = {wave};
    host.addStudioModel("models/cine-scientist.mdl", desc);
  }
  // Adding a half rounds to the nearest whole frame. Without it, a product that came out a hair
  // under a whole number would lose a frame to the cast.
  void RunSeconds(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 10 + 0.5f); ++i) host.runFrame(0.1f);
  }
  static void Use(edict_t *e) {
    CBaseEntity *entity = CBaseEntity::Instance(e);
    entity->Use(entity, entity, USE_TOGGLE, 0);
  }
};

// The same scene is run without and with spawn flag 1. Having a name makes the monster wait, so
// two seconds pass with nothing moving. After the use, 3.5 seconds are more than enough for the
// one second of "wave", and only the flagged monster may be gone or marked for removal.
TEST_F(CineTest, ADisplayMonsterStandsFrozenUntilUsedAndLeavesWhenFlagged) {
  for (const char *flags : {"0", "1"}) {
    edict_t *e = SpawnWithKeys(host, monster_cine_scientist, "monster_cine_scientist",
                               {{"targetname", "scene"}, {"spawnflags", flags}});
    ASSERT_NE(e, nullptr);
    RunSeconds(2);
    EXPECT_EQ(e->v.framerate, 0);
    EXPECT_EQ(e->v.frame, 0);
    Use(e);
    RunSeconds(0.2f);
    EXPECT_EQ(e->v.framerate, 1);
    RunSeconds(3.5f);
    EXPECT_EQ(e->free || (e->v.flags & FL_KILLME), std::string(flags) == "1") << flags;
    // The unflagged monster is still there and has to be cleared away by hand before the next
    // pass.
    if (!e->free) host.freeEntity(e);
  }
}

// The entity is put together by hand because nextthink must be set between the factory call and
// the spawn. The spawn adds one second to that value, 5 + 1 = 6, and does not count from the
// level's clock.
TEST_F(CineTest, WithoutANameItStartsASecondAfterItsOwnThinkTime) {
  edict_t *e = host.createEntity();
  e->v.classname = host.allocString("monster_cine_scientist");
  monster_cine_scientist(&e->v);
  e->v.nextthink = 5;
  host.game().DispatchSpawn(e);
  EXPECT_FLOAT_EQ(e->v.nextthink, 6);
}

// Twenty health gives twenty-two gushes, a tenth of a second apart; the last
// one is made before the entity goes.
TEST_F(CineTest, CineBloodGushesTwentyTwoTimes) {
  edict_t *e = SpawnWithKeys(host, cine_blood, "cine_blood", {});
  Use(e);
  int gushes = 0;
  // The health is read before each frame, as the entity may be gone after it. A frame counts when
  // the health changed or the entity was freed, which takes in the last gush. The bound of 40 ends
  // the loop if the entity never goes.
  while (!e->free && gushes < 40) {
    const float health = e->v.health;
    host.runFrame(0.1f);
    gushes += e->free || e->v.health != health;
  }
  EXPECT_EQ(gushes, 22);
}

// Shooting an animating cycler walks through the model's sequences and wraps
// after the last; shooting one placed on a sequence steps it a frame.
TEST_F(CineTest, CyclerStepsThroughSequencesWhenShot) {
  vt::host::StudioModelDesc desc;
  for (int i = 0; i < 3; ++i) {
    vt::host::StudioSequence sequence;
    sequence.label = "s" + std::to_string(i);
    sequence.frames = 10;
    desc.sequences.push_back(sequence);
  }
  host.addStudioModel("models/cyc.mdl", desc);
  edict_t *e = SpawnWithKeys(host, cycler, "cycler", {{"model", "models/cyc.mdl"}});
  CBaseEntity *animating = CBaseEntity::Instance(e);
  std::vector<int> sequences;
  for (int i = 0; i < 3; ++i) {
    // The damage is only a signal to step on, so 0 is returned and the cycler survives any number
    // of shots.
    EXPECT_EQ(animating->TakeDamage(animating->pev, animating->pev, 1, 0), 0);
    sequences.push_back(e->v.sequence);
  }
  EXPECT_EQ(sequences, (std::vector<int>{1, 2, 0}));

  // A sequence given in the map holds the cycler still: a full second leaves it on frame 0, and
  // then a shot moves the frame but not the sequence.
  edict_t *held = SpawnWithKeys(host, cycler, "cycler", {{"model", "models/cyc.mdl"}, {"sequence", "1"}});
  CBaseEntity *paused = CBaseEntity::Instance(held);
  RunSeconds(1);
  EXPECT_EQ(held->v.frame, 0);
  paused->TakeDamage(paused->pev, paused->pev, 1, 0);
  EXPECT_GT(held->v.frame, 0);
  EXPECT_EQ(held->v.sequence, 1);
  bool reported = false;
  // Searching backwards from position 0 tests whether the text starts with this, so the frame
  // number after it is left open.
  for (const auto &a : host.alerts()) reported = reported || a.text.rfind("sequence: 1, frame ", 0) == 0;
  EXPECT_TRUE(reported);

  edict_t *bare = SpawnWithKeys(host, cycler, "cycler", {{"origin", "1 2 3"}});
  EXPECT_TRUE(host.hasAlert("cycler at 1 2 3 missing modelname\n"));
  EXPECT_TRUE(bare == nullptr || bare->free);
}

TEST_F(CineTest, SpriteCyclerFramesWrapAtItsLastFrame) {
  host.spriteFrames["sprites/glow.spr"] = 5;
  edict_t *e = SpawnWithKeys(host, cycler_sprite, "cycler_sprite", {{"model", "sprites/glow.spr"}});
  CBaseEntity *sprite = CBaseEntity::Instance(e);
  std::vector<float> frames;
  for (int i = 0; i < 5; ++i) {
    sprite->TakeDamage(sprite->pev, sprite->pev, 1, 0);
    frames.push_back(e->v.frame);
  }
  // Five frames make 4 the last index, and reaching it counts as 0. The fourth shot therefore
  // gives 0 and the fifth 1.
  EXPECT_EQ(frames, (std::vector<float>{1, 2, 3, 0, 1}));
}

// Wreckage smokes every 0.2 s; with a removal time it thins out and goes.
TEST_F(CineTest, WreckageSmokesUntilItsTime) {
  SpawnWithKeys(host, cycler_wreckage, "cycler_wreckage", {});
  RunSeconds(2);
  // The puffs are counted before the second wreck is spawned, since the first goes on smoking. Two
  // seconds at 0.2 s apart make ten, and one may fall just outside the span.
  const size_t puffs = messages.decodedNamed("smoke").size();
  EXPECT_GE(puffs, 9u);
  EXPECT_LE(puffs, 10u);

  edict_t *timed = SpawnWithKeys(host, cycler_wreckage, "cycler_wreckage", {});
  // The removal time is a moment on the level's clock and not a duration. Set one second ahead, it
  // has passed when 1.5 seconds have run.
  timed->v.dmgtime = gpGlobals->time + 1;
  RunSeconds(1.5f);
  EXPECT_TRUE(timed->free);
}

}  // namespace

// Studio-model animation: activities, sequence lookups, the frame clock,
// events, controllers, blends, transitions and body groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "animation.h"
#include "host.h"
#include "util.h"

// The two entry points an engine would look up in the game library; here the fixture hands them to
// the host directly. With C linkage the linker does not compare parameters, so these declarations
// must match the definitions by hand.
extern "C" void GiveFnptrsToDll(enginefuncs_t *engine, globalvars_t *globals);
extern "C" int GetEntityAPI2(DLL_FUNCTIONS *table, int *version);

using vt::host::StudioModelDesc;
using vt::host::StudioSequence;

namespace {

// Records the events it is handed (game objects live on zero-filled memory:
// plain members only).
class CAnimated : public CBaseAnimating {
 public:
  // Events past the eighth are dropped, so a test that expects more needs a larger array.
  void HandleAnimEvent(MonsterEvent_t *event) override {
    if (m_eventCount < 8) m_events[m_eventCount++] = event->event;
  }
  // Copies only the filled part, so the result can be compared directly with an expected list.
  std::vector<int> Events() const { return std::vector<int>(m_events, m_events + m_eventCount); }
  int m_events[8];
  int m_eventCount;
};

// Given to controllers and blends whose values are degrees; such values are shifted by whole turns
// before they are mapped onto the range.
constexpr int kRotation = 0x08;

// The default of 11 frames means 10 steps between frames, which at the default 10 fps makes one
// pass last one second.
StudioSequence Seq(const char *label, int activity = 0, int weight = 0, int frames = 11, bool loops = false) {
  StudioSequence s;
  s.label = label;
  s.activity = activity;
  s.weight = weight;
  s.frames = frames;
  s.loops = loops;
  return s;
}

class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.attachLinkedGame(GiveFnptrsToDll, GetEntityAPI2, &error)) << error;
  }
  // An animated entity whose model is `desc`.
  CAnimated *Animated(const StudioModelDesc &desc) {
    // A new path for each model, so that no entity is given a model added earlier under the same
    // name.
    const std::string path = "models/test" + std::to_string(++models) + ".mdl";
    host.addStudioModel(path, desc);
    edict_t *e = host.createEntity();
    auto *entity = GetClassPtr(reinterpret_cast<CAnimated *>(&e->v));
    // The cast does not point at a real CAnimated. GetClassPtr takes the entity's variables in
    // that disguise and creates the object in the edict's private data.
    entity->pev->classname = host.allocString("monster_test");
    entity->pev->model = host.allocString(path.c_str());
    return entity;
  }
  // The free functions take the raw model header, which the methods of CBaseAnimating fetch for
  // themselves.
  void *Model(CBaseEntity *entity) { return host.engine().model_header(entity->edict()); }
  // Counts whole messages only, so the expected text must include the closing newline.
  int AlertCount(const std::string &text) const {
    int n = 0;
    for (const auto &a : host.alerts()) n += a.text == text;
    return n;
  }

  vt::host::Host host;
  int models = 0;
};

}  // namespace

TEST_F(AnimationTest, ActivityMapNamesEveryActivityInOrder) {
  // Activity 0 has no entry, so activity n sits at index n - 1. The entry after the last one has
  // type 0 and ends the table.
  for (int i = 0; i < ACTIVITY_COUNT; ++i) EXPECT_EQ(activity_map[i].type, i + 1);
  EXPECT_STREQ(activity_map[0].name, "ACT_IDLE");
  EXPECT_STREQ(activity_map[ACT_DIEFORWARD - 1].name, "ACT_DIEFORWARD");
  EXPECT_STREQ(activity_map[75].name, "ACT_FLINCH_RIGHTLEG");
  EXPECT_EQ(activity_map[ACTIVITY_COUNT].type, 0);
}

// A candidate replaces the current choice when a draw from 0 to the weight total so far, less one,
// is below its own weight. With weights 0, 2 and 6 the totals are 0, 2 and 8: draws 1 and 5 end at
// sequence 3, while 1 and 6 stay at sequence 1.
TEST_F(AnimationTest, ActivityChoiceIsWeightedByScriptedRandomNumbers) {
  StudioModelDesc desc;
  desc.sequences = {Seq("free", ACT_WALK, 0), Seq("b", ACT_WALK, 2), Seq("idle", ACT_IDLE, 5),
                    Seq("d", ACT_WALK, 6)};
  CAnimated *entity = Animated(desc);
  const struct {
    int first, second, expected;
  } draws[] = {{1, 5, 3}, {1, 6, 1}, {2, 7, 0}};  // draws from 0..1 and 0..7
  // The scripted 2 of the last case lies outside 0..1. It makes sequence 1 fail as well, which
  // shows that the weightless sequence 0 was taken first.
  for (const auto &d : draws) {
    host.scriptedLongs = {d.first, d.second};
    EXPECT_EQ(entity->LookupActivity(ACT_WALK), d.expected) << d.first << " " << d.second;
    // Exactly two draws are used up: the weightless sequence is taken without one, and the idle
    // sequence is not a candidate.
    EXPECT_TRUE(host.scriptedLongs.empty());
  }
  EXPECT_EQ(entity->LookupActivity(ACT_RUN), -1);
  EXPECT_EQ(entity->LookupActivityHeaviest(ACT_WALK), 3);
  // No model gives 0, whereas a model without the activity gives -1, so callers cannot treat the
  // two alike.
  EXPECT_EQ(::LookupActivity(nullptr, entity->pev, ACT_WALK), 0);
}

TEST_F(AnimationTest, WeightZeroSequencesAreChosenOnlyByTheWeightedLookup) {
  StudioModelDesc desc;
  desc.sequences = {Seq("a", ACT_IDLE, 3), Seq("only", ACT_RUN, 0), Seq("c", ACT_IDLE, 5), Seq("d", ACT_IDLE, 5)};
  CAnimated *entity = Animated(desc);
  EXPECT_EQ(entity->LookupActivity(ACT_RUN), 1);
  // The search starts from weight 0 and accepts only something heavier, so a weightless sequence
  // never wins. The same strict comparison keeps the first of two equals below.
  EXPECT_EQ(entity->LookupActivityHeaviest(ACT_RUN), -1);
  EXPECT_EQ(entity->LookupActivityHeaviest(ACT_IDLE), 2);  // the first of the heaviest
}

TEST_F(AnimationTest, SequenceLookupsAndInfo) {
  StudioModelDesc desc;
  StudioSequence walk = Seq("Walk_Fast", ACT_WALK, 1, 11);
  walk.fps = 20;
  walk.linear_movement = Vector(30, 40, 0);
  // 32 characters leave no room for a terminator in the label, so the comparison must stop at the
  // field's size.
  StudioSequence pose = Seq(std::string(32, 'p').c_str(), ACT_IDLE, 1, 1);  // label fills its field
  pose.bbmin = Vector(-1, -2, -3);
  pose.bbmax = Vector(4, 5, 6);
  desc.sequences = {walk, pose};
  CAnimated *entity = Animated(desc);

  EXPECT_EQ(entity->LookupSequence("walk_fast"), 0);
  EXPECT_EQ(entity->LookupSequence(std::string(32, 'P').c_str()), 1);
  EXPECT_EQ(entity->LookupSequence("run"), -1);
  EXPECT_EQ(::LookupSequence(nullptr, "walk_fast"), 0);

  const struct {
    int sequence;
    float rate, speed;
  } infos[] = {{0, 256 * 20 / 10.0f, 50 * 20 / 10.0f}, {1, 256, 0}, {2, 0, 0}, {-1, 0, 0}};
  for (const auto &info : infos) {
    entity->pev->sequence = info.sequence;
    // Started at -1 so the zeros expected for bad sequence numbers prove that both outputs were
    // written.
    float rate = -1;
    float speed = -1;
    GetSequenceInfo(Model(entity), entity->pev, &rate, &speed);
    EXPECT_FLOAT_EQ(rate, info.rate) << info.sequence;
    EXPECT_FLOAT_EQ(speed, info.speed) << info.sequence;
    EXPECT_EQ(entity->GetSequenceFlags(), 0);
  }

  float mins[3], maxs[3];
  EXPECT_EQ(entity->ExtractBbox(1, mins, maxs), 1);
  EXPECT_EQ(Vector(mins), Vector(-1, -2, -3));
  EXPECT_EQ(Vector(maxs), Vector(4, 5, 6));
  EXPECT_EQ(entity->ExtractBbox(2, mins, maxs), 0);  // a sequence number from a map: checked
}

TEST_F(AnimationTest, FrameAdvanceWrapsLoopsAndClampsTheRest) {
  StudioModelDesc desc;
  desc.sequences = {Seq("loop", 0, 0, 11, true), Seq("once", 0, 0, 11, false)};
  CAnimated *entity = Animated(desc);
  for (int sequence : {0, 1}) {
    entity->pev->sequence = sequence;
    entity->ResetSequenceInfo();
    EXPECT_FLOAT_EQ(entity->m_flFrameRate, 256.0f);  // 10 fps over 10 frame steps
    EXPECT_EQ(entity->m_fSequenceLoops, sequence == 0);
    entity->pev->frame = 250;
    // 10/256 s at 256 units per second adds 10 to frame 250. The loop wraps 260 to 4, the other
    // stops at 255, and both count as finished.
    entity->pev->animtime = host.globals().time - 10.0f / 256.0f;
    EXPECT_GT(entity->StudioFrameAdvance(), 0.0f);
    EXPECT_NEAR(entity->pev->frame, sequence == 0 ? 4.0f : 255.0f, 1e-3) << sequence;
    EXPECT_EQ(entity->m_fSequenceFinished, 1);
  }

  entity->pev->sequence = 0;
  entity->ResetSequenceInfo();
  entity->pev->frame = 3;
  entity->pev->framerate = -1;  // backwards past the start: stays negative by less than a pass
  // 0.05 s at 256 backwards takes off 12.8 and gives -9.8. Only whole passes of 256 are removed,
  // and this is less than one.
  entity->StudioFrameAdvance(0.05f);
  EXPECT_NEAR(entity->pev->frame, 3 - 12.8f, 1e-3);
  EXPECT_EQ(entity->m_fSequenceFinished, 1);

  // Twice within 1 ms: the second call advances nothing.
  entity->pev->animtime = host.globals().time - 0.05f;
  entity->pev->framerate = 1;
  EXPECT_NEAR(entity->StudioFrameAdvance(), 0.05f, 1e-5);
  const float frame = entity->pev->frame;
  // The clock has not moved since the call above stamped animtime, so the interval is zero.
  EXPECT_EQ(entity->StudioFrameAdvance(), 0.0f);
  EXPECT_EQ(entity->pev->frame, frame);

  entity->pev->animtime = 0;  // never advanced
  // Even an interval passed in explicitly is ignored while animtime is 0.
  EXPECT_EQ(entity->StudioFrameAdvance(0.5f), 0.0f);
  EXPECT_EQ(entity->pev->frame, frame);
}

TEST_F(AnimationTest, AnEventFiresOnceInItsWindow) {
  StudioModelDesc desc;
  StudioSequence attack = Seq("attack", ACT_MELEE_ATTACK1, 1, 11, false);
  attack.events = {{3, 1, "hit"}, {3, 5001, "muzzle"}, {7, 2, ""}};
  desc.sequences = {attack};
  CAnimated *entity = Animated(desc);
  // Sets the frame rate and starts the clocks from which the first think measures its interval.
  entity->ResetSequenceInfo();

  // Ten thinks of 0.1 s: each event falls into exactly one window.
  for (int think = 0; think < 10; ++think) {
    // The pass lasts one second, so each think covers about one of its ten frame steps, and after
    // ten thinks the sequence is finished.
    host.globals().time += 0.1f;
    entity->StudioFrameAdvance();
    entity->DispatchAnimEvents();
  }
  EXPECT_EQ(entity->Events(), (std::vector<int>{1, 2}));  // 5001 is the client's
  EXPECT_EQ(entity->m_fSequenceFinished, 1);
}

TEST_F(AnimationTest, LoopingWindowsPastTheLastFrameWrapToTheStart) {
  StudioModelDesc desc;
  StudioSequence loop = Seq("loop", 0, 0, 11, true);
  // Frame 0 can be reached only by wrapping, and frame 9 lies just before the window used below,
  // so a window that is too wide or does not wrap shows up.
  loop.events = {{0, 10, "start"}, {9, 11, "late"}};
  StudioSequence once = loop;
  once.loops = false;
  desc.sequences = {loop, once};
  CAnimated *entity = Animated(desc);

  MonsterEvent_t event{};
  // Window 9.5..11 frames (scaled from 0..256): frame 9 is before it.
  const float start = 9.5f * 25.6f, end = 11.0f * 25.6f;
  // The window ends at frame 11, one past the last frame, 10, so the loop continues it over frames
  // 0 to 1 and finds "start". The value returned is where the next search should begin.
  EXPECT_EQ(GetAnimationEvent(Model(entity), entity->pev, &event, start, end, 0), 1);
  EXPECT_EQ(event.event, 10);
  EXPECT_STREQ(event.options, "start");
  // Continues after the event just found. Only "late" is left, and its frame 9 lies before 9.5, so
  // 0 ends the search.
  EXPECT_EQ(GetAnimationEvent(Model(entity), entity->pev, &event, start, end, 1), 0);
  entity->pev->sequence = 1;
  // Without looping nothing follows the last frame, so the same window is empty.
  EXPECT_EQ(GetAnimationEvent(Model(entity), entity->pev, &event, start, end, 0), 0);
  entity->pev->sequence = 7;
  EXPECT_EQ(GetAnimationEvent(Model(entity), entity->pev, &event, 0, 256, 0), 0);
}

TEST_F(AnimationTest, EventOptionsThatFillTheirFieldAreHandedOutTerminated) {
  StudioModelDesc desc;
  StudioSequence s = Seq("talk", 0, 0, 1);
  s.events = {{0, 1004, std::string(64, 'x')}, {0, 1008, ""}, {0, 1004, "npc/a.wav"}, {0, 5004, "c.wav"}};
  desc.name = "models/talker.mdl";
  desc.sequences = {s};
  CAnimated *entity = Animated(desc);

  MonsterEvent_t event{};
  ASSERT_EQ(GetAnimationEvent(Model(entity), entity->pev, &event, 0, 1, 0), 1);
  // 64 characters fill the field in the model with no terminator; a length of exactly 64 shows
  // that the event carries one of its own.
  EXPECT_EQ(std::strlen(event.options), 64u);

  SequencePrecache(Model(entity), "TALK");
  const auto &sounds = host.sounds;
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), std::string(64, 'x')), sounds.end());
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), "npc/a.wav"), sounds.end());
  // Event 5004 is the client's, so its sound is not precached here even though it has a name.
  EXPECT_EQ(std::find(sounds.begin(), sounds.end(), "c.wav"), sounds.end());
  // The message repeats the name as the caller wrote it, "TALK", while the label in the model is
  // "talk".
  EXPECT_EQ(AlertCount("Bad sound event 1008 in sequence models/talker.mdl :: TALK (sound is \"\")\n"), 1);
  // Nothing to compare: an unknown sequence and a null model must simply return.
  SequencePrecache(Model(entity), "nothing");
  SequencePrecache(nullptr, "talk");
}

TEST_F(AnimationTest, ControllersMapTheirRangeOntoABytes) {
  StudioModelDesc desc;
  // Each entry gives type, start, end and the controller slot it drives.
  desc.controllers = {{kRotation, 0, 90, 0}, {kRotation, -180, 180, 1}, {kRotation, 0, 720, 2}, {0, 10, 10, 3}};
  CAnimated *entity = Animated(desc);
  // The setting is 255 * (value - start) / (end - start) with the fraction cut off, and the result
  // is the value that byte stands for. For 45 in 0..90 that is 127.5, stored as 127 and returned
  // as about 44.8.
  const struct {
    int controller;
    float value;
    int setting;
    float result;
  } cases[] = {
      {0, 300, 0, 0},       // brought to -60 first, then clamped
      {0, 90, 255, 90},     // the upper end
      {0, -10, 0, 0},       // the lower end
      {0, 45, 127, 127 / 255.0f * 90},
      {1, 270, 255, 180},   // a full turn: no middle adjustment, no reduction
      {2, 800, 28, 28 / 255.0f * 720},  // a free spinner: reduced to 80
      {2, -30, 116, 116 / 255.0f * 720},  // a whole turn added: 330
      {3, 50, 0, 10},       // an empty range has only its start
  };
  for (const auto &c : cases) {
    EXPECT_NEAR(entity->SetBoneController(c.controller, c.value), c.result, 1e-3) << c.controller << " " << c.value;
    EXPECT_EQ(entity->pev->controller[c.controller], c.setting) << c.controller << " " << c.value;
  }
  // pev->controller has four entries, 0 to 3. Any other number hands the value back unchanged and
  // writes nothing.
  EXPECT_EQ(entity->SetBoneController(4, 33), 33);   // no such controller slot
  EXPECT_EQ(entity->SetBoneController(-1, 33), 33);

  StudioModelDesc backwards;
  backwards.controllers = {{kRotation, 90, 0, 0}};
  CAnimated *reversed = Animated(backwards);
  EXPECT_NEAR(reversed->SetBoneController(0, -30), 30, 1e-3);  // negated, then 30 of 90..0
  // 255 * (30 - 90) / (0 - 90) = 170: the formula holds for a reversed range once the value is
  // negated.
  EXPECT_EQ(reversed->pev->controller[0], 170);

  entity->InitBoneControllers();
  EXPECT_EQ(entity->pev->controller[0], 0);
  // Every controller is set to the value 0, not to the byte 0: in -180..180 that lies in the
  // middle, at 127.
  EXPECT_EQ(entity->pev->controller[1], 127);
}

TEST_F(AnimationTest, BlendsMapTheCurrentSequencesRanges) {
  StudioModelDesc desc;
  StudioSequence aim = Seq("aim");
  aim.blend_type[0] = kRotation;
  aim.blend_start[0] = -45;
  aim.blend_end[0] = 45;
  aim.blend_type[1] = 1;
  aim.blend_start[1] = 5;
  aim.blend_end[1] = 5;
  desc.sequences = {aim, Seq("plain")};
  CAnimated *entity = Animated(desc);
  // Here the ranges belong to the sequence being played, not to the model. 400 becomes 40 after a
  // full turn is taken off, and (40 + 45) / 90 * 255 = 240.8 is stored as 240.
  const struct {
    int blender;
    float value;
    int setting;
    float result;
  } cases[] = {{0, -45, 0, -45},
               {0, 45, 255, 45},
               {0, 100, 255, 45},
               {0, 400, 240, 240 / 255.0f * 90 - 45},  // half a turn from the middle at most: 40
               {0, 0, 127, 127 / 255.0f * 90 - 45},
               {1, 9, 0, 5}};  // an empty range
  for (const auto &c : cases) {
    EXPECT_NEAR(entity->SetBlending(c.blender, c.value), c.result, 1e-3) << c.blender << " " << c.value;
    EXPECT_EQ(entity->pev->blending[c.blender], c.setting) << c.blender << " " << c.value;
  }
  // There are two blenders, 0 and 1. As below for a sequence without blending or outside the
  // model, the value comes back as given.
  EXPECT_EQ(entity->SetBlending(2, 7), 7);
  entity->pev->sequence = 1;  // no blend
  EXPECT_EQ(entity->SetBlending(0, 7), 7);
  entity->pev->sequence = 40;
  EXPECT_EQ(entity->SetBlending(0, 7), 7);
}

TEST_F(AnimationTest, BodyGroupsPackIntoBody) {
  StudioModelDesc desc;
  // Each entry is the number of sub-models and the base. A group's choice is (body / base) %
  // count, so a base of 1 with 3 choices puts the next group's base at 3.
  desc.body_parts = {{3, 1}, {2, 3}, {4, 0}, {1, 6}, {0, 6}};
  CAnimated *entity = Animated(desc);
  entity->SetBodygroup(1, 1);
  EXPECT_EQ(entity->pev->body, 3);
  entity->SetBodygroup(0, 2);
  // 1 * 3 + 2 * 1 = 5: changing one group replaces only its own share of the number, as the reads
  // below confirm.
  EXPECT_EQ(entity->pev->body, 5);
  EXPECT_EQ(entity->GetBodygroup(0), 2);
  EXPECT_EQ(entity->GetBodygroup(1), 1);
  entity->SetBodygroup(1, 0);
  EXPECT_EQ(entity->pev->body, 2);

  // Left as they were: a value equal to the count, groups outside the model,
  // a base of 0 and a group without sub-models.
  for (const auto &[group, value] : std::vector<std::pair<int, int>>{{0, 3}, {5, 0}, {-1, 0}, {2, 1}, {4, -1}})
    entity->SetBodygroup(group, value);
  EXPECT_EQ(entity->pev->body, 2);
  // A base of 0 cannot be divided by, so the group reads as 0.
  EXPECT_EQ(entity->GetBodygroup(2), 0);
  EXPECT_EQ(entity->GetBodygroup(3), 0);  // one sub-model: nothing to choose
  EXPECT_EQ(entity->GetBodygroup(9), 0);

  // A negative value is packed by the same rule.
  entity->SetBodygroup(0, -1);
  // Group 0 held 2 of the body's 2; taking that out and adding -1 leaves -1. Only values at or
  // above the count are refused.
  EXPECT_EQ(entity->pev->body, -1);
}

TEST_F(AnimationTest, TransitionsWalkTheGraph) {
  StudioModelDesc desc;
  // Flags of 1 mark a sequence that may also be played backwards, from its exit node to its entry
  // node.
  auto node = [](const char *label, int entry, int exit, int flags = 0) {
    StudioSequence s = Seq(label);
    s.entry_node = entry;
    s.exit_node = exit;
    s.node_flags = flags;
    return s;
  };
  // Nodes: 1 standing, 2 crouching, 3 lying. Only "lie_to_crouch" runs backwards.
  desc.sequences = {node("stand", 1, 1), node("crouch", 2, 2), node("stand_to_crouch", 1, 2),
                    node("lie_to_crouch", 3, 2, 1), node("lie", 3, 3), node("none", 0, 0), node("stray", 9, 9)};
  desc.transition_nodes = 3;
  // Row and column are the nodes to leave and to reach, counted from 1, and each entry is the next
  // node on the way.
  desc.transitions = {0, 2, 2,   // from 1: to 2 via 2, to 3 via 2
                      1, 0, 3,   // from 2: to 1 via 1, to 3 via 3
                      2, 2, 0};  // from 3: everything via 2
  CAnimated *entity = Animated(desc);
  int direction = 1;
  EXPECT_EQ(entity->FindTransition(0, 1, &direction), 2);
  EXPECT_EQ(direction, 1);
  // The direction is read as well as written: it tells which way the ending sequence ran and so at
  // which node it stopped. It therefore has to be put back to 1 before each query.
  direction = 1;
  EXPECT_EQ(entity->FindTransition(1, 4, &direction), 3);  // crouch to lie: the reversible one backwards
  EXPECT_EQ(direction, -1);
  direction = 1;
  EXPECT_EQ(entity->FindTransition(2, 1, &direction), 1);  // already at the goal's entry
  EXPECT_EQ(direction, 1);
  // The table leads from 2 to 1, but the only sequence between them runs from 1 to 2 and is not
  // marked reversible, so the jump is reported and made directly.
  EXPECT_EQ(entity->FindTransition(1, 0, &direction), 0);  // no sequence from 2 to 1: the goal
  EXPECT_EQ(AlertCount("error in transition graph\n"), 1);
  // In turn: an ending sequence without nodes, a goal whose node is outside the table, a goal
  // outside the model and a negative ending sequence.
  for (const auto &[ending, goal] : std::vector<std::pair<int, int>>{{5, 1}, {0, 6}, {0, 40}, {-2, 1}}) {
    direction = 1;
    EXPECT_EQ(entity->FindTransition(ending, goal, &direction), goal) << ending << " " << goal;
  }
  EXPECT_EQ(entity->FindTransition(6, 0), 0);  // node 9 is outside the table: the goal
  EXPECT_EQ(entity->FindTransition(0, 1), 2);
  // Without a direction to write to, the caller could not be told to play backwards, so the answer
  // is -1 instead of sequence 3.
  EXPECT_EQ(entity->FindTransition(1, 4), -1);  // only a backwards way
  EXPECT_EQ(::FindTransition(nullptr, 0, 1, &direction), 1);
}

TEST_F(AnimationTest, WithoutAModelLookupsAnswerQuietlyAndThinkersSaySo) {
  edict_t *e = host.createEntity();
  CAnimated *entity = GetClassPtr(reinterpret_cast<CAnimated *>(&e->v));
  EXPECT_EQ(entity->LookupActivity(ACT_IDLE), 0);
  EXPECT_EQ(entity->LookupSequence("idle"), 0);
  EXPECT_EQ(entity->SetBoneController(0, 12), 12);
  EXPECT_EQ(entity->GetBodygroup(0), 0);
  entity->DispatchAnimEvents();
  EXPECT_EQ(AlertCount("Gibbed monster is thinking!\n"), 1);

  // Filled with 7s so that any write made in spite of the null model would show.
  float eye[3] = {7, 7, 7};
  GetEyePosition(nullptr, eye);
  EXPECT_EQ(Vector(eye), Vector(7, 7, 7));
  EXPECT_EQ(AlertCount("GetEyePosition() Can't get pstudiohdr ptr!\n"), 1);

  StudioModelDesc desc;
  desc.eye_position = Vector(0, 0, 64);
  GetEyePosition(Model(Animated(desc)), eye);
  EXPECT_EQ(Vector(eye), Vector(0, 0, 64));
}

TEST_F(AnimationTest, SequenceBoxTurnsWithTheYawAndLiesFlat) {
  StudioModelDesc desc;
  StudioSequence dead = Seq("dead");
  dead.bbmin = Vector(-10, -2, -5);
  dead.bbmax = Vector(30, 2, 40);
  desc.sequences = {dead};
  desc.attachments = {Vector(1, 2, 3)};
  CAnimated *entity = Animated(desc);
  entity->pev->angles = Vector(0, 90, 0);
  entity->SetSequenceBox();
  // A yaw of 90 takes (x, y) to (-y, x), so x -10..30 and y -2..2 become x -2..2 and y -10..30.
  // The height does not come from the sequence: its -5..40 is replaced by 0..1.
  EXPECT_NEAR(entity->pev->mins.x, -2, 1e-4);
  EXPECT_NEAR(entity->pev->mins.y, -10, 1e-4);
  EXPECT_NEAR(entity->pev->maxs.x, 2, 1e-4);
  EXPECT_NEAR(entity->pev->maxs.y, 30, 1e-4);
  EXPECT_EQ(entity->pev->mins.z, 0);
  EXPECT_EQ(entity->pev->maxs.z, 1);

  entity->pev->origin = Vector(100, 0, 0);
  Vector at, angles;
  entity->GetAttachment(0, at, angles);
  // The offset (1, 2, 3) is added to the origin as it is; the entity's yaw of 90 does not turn it
  // here.
  EXPECT_EQ(at, Vector(101, 2, 3));
}

// The studio model renderer and its animation, driven through the studio
// services of the client host as the engine drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "studio_model_renderer.h"

namespace {

using vt::host::ClientCall;
using vt::host::StudioBone;
using vt::host::StudioModelDesc;
using vt::host::StudioSequence;

// Fields not set here keep the defaults of the description; a test that needs motion fills in the
// animation itself.
StudioSequence Sequence(const char *label, int frames, bool loops = true) {
  StudioSequence seq;
  seq.label = label;
  seq.frames = frames;
  seq.loops = loops;
  return seq;
}

// A parent of -1 marks a root. Other bones name an earlier index, since a parent that comes after
// its child makes the model refused.
StudioBone Bone(const char *name, int parent = -1) {
  StudioBone bone;
  bone.name = name;
  bone.parent = parent;
  return bone;
}

// One bone, one looping ten-frame sequence, one body part.
StudioModelDesc SmallModel() {
  // The bone has no offset or rotation of its own, so any value found in a transform comes from
  // the entity or from what a test adds.
  StudioModelDesc desc;
  desc.name = "thing";
  desc.bones = {Bone("root")};
  desc.sequences = {Sequence("idle", 10)};
  desc.body_parts = {{}};
  return desc;
}

// Points at the loaded model itself and not at a copy, so changing a field through it changes what
// the renderer will read.
studiohdr_t *Header(model_s *model) { return static_cast<studiohdr_t *>(model->cache.data); }

template <typename T>
T *Record(studiohdr_t *header, int offset) {
  // Offsets in a studio file are counted in bytes from the start of the header. Nothing is checked
  // here, so the offset has to come from the header being read.
  return reinterpret_cast<T *>(reinterpret_cast<uint8_t *>(header) + offset);
}

// Tests give entity 5 a model, call the renderer through the table it handed to the engine and
// then read the result from the host: the numbered service calls, the bone matrices and the
// printed lines. The renderer is the client's global one, so SetUp puts back the switches that
// tests change.
class StudioTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    StartUp();
    ASSERT_EQ(host.getStudioModelInterface(), 1);
    entity = host.entity(5);
    host.currentEntity = entity;
    // The last frame was 0.1 s earlier; animation and gait take their time step from these two.
    host.currentTime = 10;
    host.previousTime = 9.9;
    host.clearLogs();
    renderer.m_bInterpolate = 1;
    renderer.m_bEstimateGait = 1;
  }

  // Every call builds and loads the model again, so damage done to the header of an earlier one
  // does not carry over.
  void Use(const StudioModelDesc &desc) { entity->model = host.model(host.addStudioModel("models/thing.mdl", desc)); }
  int Draw(int flags) { return host.studioInterface->draw_model(flags); }
  int DrawPlayer(int flags, entity_state_s *state) { return host.studioInterface->draw_player(flags, state); }

  // The studio slots called, without the hardware queries that placing each
  // root bone makes.
  std::vector<int> Calls() const {
    // Slot 40 is asked once for each root bone, so its count depends on the skeleton and would
    // blur the order the tests compare.
    std::vector<int> slots = host.studioCalls();
    slots.erase(std::remove(slots.begin(), slots.end(), 40), slots.end());
    return slots;
  }
  // Tests mostly count slot 25, which is called once for each model drawn: two calls mean a shell,
  // a mirrored copy or a weapon as well.
  int CountOf(int slot) const {
    const std::vector<int> slots = host.studioCalls();
    return static_cast<int>(std::count(slots.begin(), slots.end(), slot));
  }
  // A player in slot 0 whose model the engine picks.
  entity_state_s PlayerState(const StudioModelDesc &desc) {
    // Player numbers start at 1 and slots at 0, so number 1 uses this model. The state is zeroed,
    // which means no weapon and no gait until a test sets them.
    host.playerModels[0] = host.addStudioModel("models/player.mdl", desc);
    entity_state_s state{};
    state.number = 1;
    return state;
  }

  CGameStudioModelRenderer &renderer = g_StudioRenderer;
  cl_entity_s *entity = nullptr;
};

TEST_F(StudioTest, HandOverTakesTheTableOnlyForVersionOne) {
  r_studio_interface_s *interface = nullptr;
  host.clearLogs();
  // A version the client does not know must leave the caller's pointer alone and ask the engine
  // for nothing.
  EXPECT_EQ(HUD_GetStudioModelInterface(2, &interface, &host.studioTable()), 0);
  EXPECT_EQ(interface, nullptr);
  EXPECT_TRUE(host.calls.empty());

  ASSERT_EQ(host.getStudioModelInterface(), 1);
  EXPECT_EQ(host.studioInterface->version, 1);
  EXPECT_EQ(host.studioCalls(), (std::vector<int>{11, 11, 11, 13, 14, 16, 17, 18, 19}));
  // The renderer keeps the console variable itself, not its value, so later changes made through
  // the host's console take effect without a new hand-over.
  EXPECT_EQ(renderer.m_pDrawEntitiesVar, host.console.find("r_drawentities"));
  // Bones are written straight into the host's array, which is what lets tests read boneTransforms
  // after a draw.
  EXPECT_EQ(renderer.m_pBoneXforms, host.boneTransforms);
}

TEST_F(StudioTest, DrawFlagsChooseBonesBoundsEventsAndDrawing) {
  Use(SmallModel());
  // These calls open each draw whatever the flags. Flag 1 then asks for the bounds in slot 21 and
  // draws, and flag 2 handles events in slot 32; with both, events come after the bounds and
  // before the drawing.
  const std::vector<int> begin = {6, 10, 12, 15, 4, 35, 36};
  struct Case {
    int flags;
    std::vector<int> after_begin;
  } const cases[] = {
      {0, {}},
      {1, {21, 22, 23, 24, 30, 39, 34, 33, 37, 20, 42, 25, 41, 38}},
      {2, {32}},
      {3, {21, 32, 22, 23, 24, 30, 39, 34, 33, 37, 20, 42, 25, 41, 38}},
  };
  for (const Case &c : cases) {
    host.clearLogs();
    EXPECT_EQ(Draw(c.flags), 1) << c.flags;
    std::vector<int> expected = begin;
    expected.insert(expected.end(), c.after_begin.begin(), c.after_begin.end());
    EXPECT_EQ(Calls(), expected) << "flags " << c.flags;
  }
  // Two of the four cases carry flag 1; setting up bones or events alone does not count as a drawn
  // model.
  EXPECT_EQ(host.modelsDrawn, 2);
  EXPECT_EQ(host.modelsConsidered, 2);

  host.clearLogs();
  // A model out of view returns 0 right after slot 21. Slot 32 is missing as well, so a rejected
  // model plays no events even though flag 2 asks for them.
  host.boundsVisible = false;
  EXPECT_EQ(Draw(3), 0) << "rejected after the transform, before any bone work";
  EXPECT_EQ(Calls(), (std::vector<int>{6, 10, 12, 15, 4, 35, 36, 21}));
}

TEST_F(StudioTest, DrawEntitiesModesAndTheShellPass) {
  Use(SmallModel());
  struct Case {
    const char *mode;
    bool hardware;
    std::vector<int> render;
    size_t render_modes;
  } const cases[] = {
      {"2", true, {33, 37, 28, 38}, 0},
      {"3", true, {33, 37, 26, 38}, 0},
      {"4", false, {37, 20, 25, 26, 38}, 2},
      {"5", true, {33, 37, 20, 42, 25, 41, 27, 38}, 0},
  };
  for (const Case &c : cases) {
    host.console.set("r_drawentities", c.mode);
    host.hardware = c.hardware;
    host.clearLogs();
    ASSERT_EQ(Draw(1), 1);
    std::vector<int> calls = Calls();
    // Seven opening calls and seven from slot 21 to slot 34 are the same in all modes, which makes
    // the fourteen removed here. What is left is the part that the mode and the hardware choose.
    calls.erase(calls.begin(), calls.begin() + 14);  // up to and including the shell origin and face flags
    EXPECT_EQ(calls, c.render) << "r_drawentities " << c.mode;
    EXPECT_EQ(host.callsOf(1, ClientCall::Triangle).size(), c.render_modes) << "hulls over the model in mode 5";
  }

  host.console.set("r_drawentities", "1");
  host.hardware = false;
  // This effect draws the model a second time as a shell around itself.
  entity->curstate.renderfx = 19;
  host.clearLogs();
  ASSERT_EQ(Draw(1), 1);
  EXPECT_EQ(CountOf(25), 2) << "the model and its shell";
  const auto modes = host.callsOf(1, ClientCall::Triangle);
  ASSERT_EQ(modes.size(), 2u);
  // The shell changes the render mode and sets it back to 0 afterwards; without that, whatever is
  // drawn next would inherit the shell's blending.
  EXPECT_EQ(modes[0]->detail, "5");
  EXPECT_EQ(modes[1]->detail, "0");
  EXPECT_EQ(host.callsOf(11, ClientCall::Triangle).size(), 1u);
  EXPECT_EQ(host.forceFaceFlags, 2);
  // Drawing two passes must not leave a changed effect on the entity, because the next frame
  // starts from it.
  EXPECT_EQ(entity->curstate.renderfx, 19);
}

TEST_F(StudioTest, MirroredCopyRestoresCullingAndEffectEvenWhenRejected) {
  Use(SmallModel());
  entity->curstate.renderfx = 21;
  EXPECT_EQ(Draw(1), 1);
  EXPECT_EQ(CountOf(25), 2);

  host.clearLogs();
  // The bounds test is asked once for each pass: the first answer lets a pass through and the
  // second rejects the other. The early return must still undo the culling and the effect.
  host.scriptedBounds = {true, false};
  EXPECT_EQ(Draw(1), 0);
  const auto culls = host.callsOf(10, ClientCall::Triangle);
  ASSERT_EQ(culls.size(), 2u);
  EXPECT_EQ(culls[0]->detail, "1");
  EXPECT_EQ(culls[1]->detail, "0");
  EXPECT_EQ(entity->curstate.renderfx, 21);
}

TEST_F(StudioTest, FramesLoopClampAndStayInTheSequence) {
  renderer.m_pEntity = entity;
  renderer.m_bInterpolate = 1;
  renderer.m_flCurrentTime = 10;
  entity->curstate.animtime = 9;
  entity->curstate.framerate = 1;
  mstudioseqdesc_t seq{};
  seq.fps = 9.5f;  // one second of play advances 9.5 frames
  seq.numframes = 10;
  seq.flags = STUDIO_LOOPING;
  // The time step is 10 - 9 = 1 s, so play has advanced 9.5 frames. A loop of ten frames spans
  // nine steps, and 9.5 - 9 = 0.5.
  EXPECT_NEAR(renderer.StudioEstimateFrame(&seq), 0.5f, 1e-5f);
  seq.flags = 0;
  // Without looping the frame stops just short of the last one, 9 - 0.001, so that there is still
  // a following frame to blend with.
  EXPECT_NEAR(renderer.StudioEstimateFrame(&seq), 8.999f, 1e-5f);
  // A single frame spans zero steps, and wrapping over a span of zero would divide by zero. The
  // answer must be 0 even though the entity asks for a frame halfway through.
  seq.numframes = 1;
  seq.flags = STUDIO_LOOPING;
  entity->curstate.frame = 128;
  renderer.m_bInterpolate = 0;
  EXPECT_EQ(renderer.StudioEstimateFrame(&seq), 0.0f);
}

// Records the frame and fraction each bone is decoded at.
class FrameRecorder : public CStudioModelRenderer {
 public:
  // Replaces the decoding with a rotation of nothing, so the code around it still gets a valid
  // quaternion, and notes the arguments. The model has one bone, so each StudioCalcRotations adds
  // one entry.
  void StudioCalcBoneQuaterion(int frame, float s, mstudiobone_t *, mstudioanim_t *, float *, float *q) override {
    frames.emplace_back(frame, s);
    q[0] = q[1] = q[2] = 0;
    q[3] = 1;
  }
  std::vector<std::pair<int, float>> frames;
};

TEST_F(StudioTest, RotationsTakeFramesPastTheEndAsTheFirst) {
  Use(SmallModel());
  FrameRecorder recorder;
  recorder.m_pEntity = entity;
  recorder.m_flCurrentTime = 0;
  recorder.m_pHeader = Header(entity->model);
  mstudioseqdesc_t *seq = Record<mstudioseqdesc_t>(recorder.m_pHeader, recorder.m_pHeader->seqindex);
  // Zeroed offsets mean that no channel has data, so the position stays at the bone's rest value
  // and no animation is read.
  mstudioanim_t anim{};
  float pos[1][3];
  vec4_t q[1];
  // Frame 12 lies past the ten of the sequence and is taken as 0. A small negative frame is raised
  // to -0.01, which truncates to frame 0 and leaves -0.01 as the fraction; 3.25 splits into 3 and
  // 0.25.
  recorder.StudioCalcRotations(pos, q, seq, &anim, 12.0f);
  recorder.StudioCalcRotations(pos, q, seq, &anim, -0.5f);
  recorder.StudioCalcRotations(pos, q, seq, &anim, 3.25f);
  ASSERT_EQ(recorder.frames.size(), 3u);
  EXPECT_EQ(recorder.frames[0], std::make_pair(0, 0.0f));
  EXPECT_EQ(recorder.frames[1].first, 0);
  EXPECT_FLOAT_EQ(recorder.frames[1].second, -0.01f);
  EXPECT_EQ(recorder.frames[2], std::make_pair(3, 0.25f));
}

TEST_F(StudioTest, ControllersWrapAndTheMouthOpens) {
  StudioModelDesc desc = SmallModel();
  // Each entry is type, start, end and index. Index 4 is the mouth, which takes its value from the
  // mouth byte and not from the controller bytes.
  desc.controllers = {{STUDIO_ZR | STUDIO_RLOOP, 0, 360, 0}, {STUDIO_X, 0, 8, 1}, {STUDIO_Y, 2, 6, 4}};
  Use(desc);
  renderer.m_pHeader = Header(entity->model);
  struct Case {
    uint8_t current, previous, mouth;
    float weight;
    float wrapped_degrees, position, mouth_value;
  } const cases[] = {
      {5, 250, 0, 0.5f, -0.703125f, 4, 2},  // wraps through 0 instead of sweeping back
      {100, 50, 32, 0.5f, 75 * 1.40625f, 8.0f * 75 / 255, 4},
      {100, 50, 64, 1, 100 * 1.40625f, 8.0f * 100 / 255, 6},
      {0, 0, 255, 1, 0, 0, 6},
  };
  // In the first row 5 and 250 are more than half a turn apart, so the blend goes the short way:
  // the mean is -0.5, and -0.5 * 360 / 256 = -0.703125 degrees. The sliding controller does not
  // wrap: 127.5 / 255 * 8 = 4. A mouth byte of 64 or more is fully open, so 255 gives the same 6
  // as 64.
  for (const Case &c : cases) {
    // The turning and the sliding controller get the same bytes, so the difference in their
    // results is the wrapping alone.
    const uint8_t current[4] = {c.current, c.current, 0, 0};
    const uint8_t previous[4] = {c.previous, c.previous, 0, 0};
    float adj[MAXSTUDIOCONTROLLERS] = {};
    renderer.StudioCalcBoneAdj(c.weight, adj, current, previous, c.mouth);
    EXPECT_NEAR(adj[0], c.wrapped_degrees * static_cast<float>(M_PI / 180), 1e-5f) << int(c.current);
    EXPECT_NEAR(adj[1], c.position, 1e-4f) << int(c.current);
    EXPECT_NEAR(adj[2], c.mouth_value, 1e-5f) << int(c.mouth);
  }
}

TEST_F(StudioTest, CrossFadeFromThePreviousSequenceLastsAFifthOfASecond) {
  StudioModelDesc desc = SmallModel();
  desc.sequences.push_back(Sequence("run", 2));
  desc.sequences[1].animation = {{{}}};
  // Both frames hold 10 in the first channel, the x position, so the result does not depend on
  // which frame the clock selects.
  desc.sequences[1].animation[0][0].channels[0] = vt::host::ChannelOfFrames({10, 10});
  Use(desc);
  entity->curstate.sequence = 1;
  entity->latched.prevsequence = 0;
  // The sequence changed at 9.5 and the fade lasts 0.2 s. At 9.6 half of it has passed, giving 5
  // between the old 0 and the new 10; at 9.7 it is over.
  entity->latched.sequencetime = 9.5f;
  host.currentTime = 9.6;
  ASSERT_EQ(Draw(0), 1);
  EXPECT_NEAR(host.boneTransforms[0][0][3], 5.0f, 1e-3f) << "halfway 0.1 s after the change";
  host.currentTime = 9.7;
  ASSERT_EQ(Draw(0), 1);
  EXPECT_NEAR(host.boneTransforms[0][0][3], 10.0f, 1e-5f);
}

TEST_F(StudioTest, TwoBonesComposeThroughTheirParent) {
  StudioModelDesc desc = SmallModel();
  desc.bones = {Bone("root"), Bone("arm", 0)};
  desc.bones[0].value[0] = 10;
  desc.bones[0].value[5] = static_cast<float>(M_PI / 2);  // a quarter turn about z
  desc.bones[1].value[0] = 5;
  Use(desc);
  entity->origin = Vector(1, 2, 3);
  ASSERT_EQ(Draw(0), 1);
  // The root is moved by the entity's origin: 1 + 10 = 11 in x, with y and z at 2 and 3. Its
  // quarter turn sends the arm's offset of 5 along x into y, so the arm is at 2 + 5 = 7.
  const float expected_root[3][4] = {{0, -1, 0, 11}, {1, 0, 0, 2}, {0, 0, 1, 3}};
  const float expected_arm[3][4] = {{0, -1, 0, 11}, {1, 0, 0, 7}, {0, 0, 1, 3}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(host.boneTransforms[0][i][j], expected_root[i][j], 1e-5f) << i << "," << j;
      EXPECT_NEAR(host.boneTransforms[1][i][j], expected_arm[i][j], 1e-5f) << i << "," << j;
      EXPECT_EQ(host.lightTransforms[1][i][j], host.boneTransforms[1][i][j]);
    }
}

TEST_F(StudioTest, OutOfRangeSequenceIsDrawnAsTheFirst) {
  Use(SmallModel());
  // The model has one sequence, so 1 is the first index past the end and -3 lies below the start.
  // The correction is written back to the entity and not just used for the draw.
  for (int sequence : {1, -3}) {
    entity->curstate.sequence = sequence;
    EXPECT_EQ(Draw(1), 1);
    EXPECT_EQ(entity->curstate.sequence, 0);
  }
}

TEST_F(StudioTest, PlayerBlendKeepsWhatTheBlendCannotShowOnThePitch) {
  mstudioseqdesc_t seq{};
  seq.blendstart[0] = -45;
  seq.blendend[0] = 45;
  struct Case {
    float pitch;
    int blend;
    float left;
  } const cases[] = {{60, 255, 45}, {0, 127, 0}, {-60, 0, -45}, {10, 212, 0}};
  for (const Case &c : cases) {
    int blend = -1;
    float pitch = c.pitch;
    renderer.StudioPlayerBlend(&seq, &blend, &pitch);
    EXPECT_EQ(blend, c.blend) << c.pitch;
    EXPECT_FLOAT_EQ(pitch, c.left) << c.pitch;
  }
}

TEST_F(StudioTest, LegsRunBackwardsRatherThanTwistPast120Degrees) {
  StudioModelDesc desc = SmallModel();
  desc.sequences.push_back(Sequence("walk", 10));
  Use(desc);
  player_info_s info{};
  renderer.m_pEntity = entity;
  renderer.m_pPlayer = &info;
  renderer.m_pHeader = Header(entity->model);
  // With equal times no time passes, so the legs start from their yaw of 0 and only the twist
  // limit acts on them.
  renderer.m_flCurrentTime = renderer.m_flPreviousTime = 5;
  entity->angles[1] = 150;
  entity_state_s state{};
  state.gaitsequence = 1;
  renderer.StudioProcessGait(&state);
  // The view is 150 degrees off the legs, which is more than 120, so the legs turn by 180 and the
  // twist becomes 150 - 180 = -30. The model's yaw is then that of the legs, -180, brought into
  // the positive range as 180.
  EXPECT_FLOAT_EQ(info.gaityaw, -180);
  EXPECT_FLOAT_EQ(entity->angles[1], 180);
  for (int i = 0; i < 4; ++i) {
    // The twist is shared by four controllers at -7.5 degrees each, on a scale of -30 to 30: (-7.5
    // + 30) * 255 / 60 = 95.6, stored as 95. The previous values get the same, so nothing is
    // blended from an old twist.
    EXPECT_EQ(entity->curstate.controller[i], 95) << "a -30 degree twist";
    EXPECT_EQ(entity->latched.prevcontroller[i], 95);
  }

  // Standing still, the legs close 40% of the gap to the view in 0.1 s.
  info = {};
  renderer.m_flPreviousTime = 4.9;
  renderer.m_iRenderFrame = 7;
  entity->angles[1] = 100;
  // The same origin as in the last frame means no distance covered, which is what makes the player
  // count as standing.
  entity->origin = info.prevgaitorigin;
  renderer.StudioEstimateGait(&state);
  // The legs turn by the gap times 4 times the frame time: 100 * 4 * 0.1 = 40.
  EXPECT_NEAR(info.gaityaw, 40, 1e-3f);
  EXPECT_EQ(renderer.m_flGaitDistance, 0);
  renderer.m_pPlayer = nullptr;  // the renderer outlives this case's player
}

TEST_F(StudioTest, PlayersWithoutGaitFaceAheadWithLimitedColours) {
  entity_state_s state = PlayerState(SmallModel());
  // An old twist that has to be overwritten along with the current one, or the torso would swing
  // from it.
  entity->latched.prevcontroller[2] = 9;
  host.playerInfos[0].topcolor = 400;
  host.playerInfos[0].bottomcolor = -5;
  host.playerInfos[0].gaitsequence = 3;
  host.frameCount = 42;
  ASSERT_EQ(DrawPlayer(1, &state), 1);
  for (int i = 0; i < 4; ++i) {
    // 127 is the middle of the byte range, a torso without twist.
    EXPECT_EQ(entity->curstate.controller[i], 127);
    EXPECT_EQ(entity->latched.prevcontroller[i], 127);
  }
  // The gait in the player info is left from an earlier frame; the state now has none, and that
  // must clear it.
  EXPECT_EQ(host.playerInfos[0].gaitsequence, 0);
  EXPECT_EQ(host.playerInfos[0].renderframe, 42);
  const auto remap = host.callsOf(30, ClientCall::Studio);
  ASSERT_EQ(remap.size(), 1u);
  // The two colours are limited to the range 0 to 360 before the engine gets them: 400 becomes 360
  // and -5 becomes 0.
  EXPECT_EQ(remap[0]->detail, "360 0");

  // Number 0 would give slot -1, and number 2 is a player for whom the test has set no model.
  for (int number : {0, 2}) {
    state.number = number;
    EXPECT_EQ(DrawPlayer(1, &state), 0) << number;
  }
}

TEST_F(StudioTest, CorpsesDrawTheirPlayerWithoutInterpolation) {
  host.playerModels[0] = host.addStudioModel("models/player.mdl", SmallModel());
  Use(SmallModel());
  entity->curstate.renderfx = 17;
  // The living player's state has a weapon and a gait, so the check below shows that a corpse does
  // not take the weapon from it.
  host.playerStates[0].weaponmodel = 1;
  host.playerStates[0].gaitsequence = 1;
  // For a corpse renderamt holds the number of the player it belongs to. Neither 0 nor 2 names one
  // that can be drawn here; 1 does.
  for (int renderamt : {0, 2}) {
    entity->curstate.renderamt = renderamt;
    EXPECT_EQ(Draw(1), 0) << renderamt;
  }
  entity->curstate.renderamt = 1;
  host.clearLogs();
  EXPECT_EQ(Draw(1), 1);
  EXPECT_EQ(host.callsOf(31, ClientCall::Studio).size(), 1u) << "the player's model";
  EXPECT_EQ(host.callsOf(5, ClientCall::Studio).size(), 0u) << "no weapon";
  // The corpse is drawn with interpolation off through the shared renderer, so leaving it off
  // would freeze the models drawn after it.
  EXPECT_EQ(renderer.m_bInterpolate, 1) << "restored after the corpse";
}

TEST_F(StudioTest, WeaponsMergeOntoTheHandsAndMissingOnesAreSkipped) {
  StudioModelDesc player = SmallModel();
  player.bones = {Bone("Bip01"), Bone("hand", 0)};
  player.bones[1].value[2] = 30;
  entity_state_s state = PlayerState(player);
  StudioModelDesc weapon = SmallModel();
  // The name differs from the player's bone only in case and has no offset of its own, so a height
  // of 30 can only come from the player's hand.
  weapon.bones = {Bone("HAND"), Bone("barrel", 0)};
  weapon.bones[1].value[0] = 4;
  state.weaponmodel = host.addStudioModel("models/p_thing.mdl", weapon);
  ASSERT_EQ(DrawPlayer(1, &state), 1);
  EXPECT_EQ(CountOf(25), 2) << "player and weapon";
  // The weapon is drawn last into the same array, so index 0 is now its HAND and no longer the
  // player's Bip01.
  EXPECT_NEAR(host.boneTransforms[0][2][3], 30, 1e-5f) << "the hand, matched without case";
  EXPECT_NEAR(host.boneTransforms[1][0][3], 4, 1e-5f);
  EXPECT_NEAR(host.boneTransforms[1][2][3], 30, 1e-5f) << "the barrel hangs from the hand";

  state.weaponmodel = 99;
  host.clearLogs();
  EXPECT_EQ(DrawPlayer(1, &state), 1);
  EXPECT_EQ(CountOf(25), 1) << "an index naming no model draws no weapon";
}

// An entity that follows another (a thing held in a hand) takes the bones it
// shares by name from the model drawn just before it; its others hang from them.
TEST_F(StudioTest, FollowingEntityTakesTheBonesOfTheModelDrawnBefore) {
  // The order matters: the bones come from whatever model was drawn last, so the carrier has to be
  // drawn immediately before the thing it holds.
  StudioModelDesc carrier = SmallModel();
  carrier.bones = {Bone("Bip01"), Bone("hand", 0)};
  carrier.bones[1].value[2] = 30;
  Use(carrier);
  ASSERT_EQ(Draw(1), 1);

  StudioModelDesc held = SmallModel();
  held.bones = {Bone("HAND"), Bone("barrel", 0)};
  held.bones[1].value[0] = 4;
  cl_entity_s *follower = host.entity(6);
  follower->model = host.model(host.addStudioModel("models/held.mdl", held));
  // This movetype is what marks an entity as following; the same entity with 0 is placed by its
  // own bones at the end of the test.
  follower->curstate.movetype = 12;
  host.currentEntity = follower;
  ASSERT_EQ(Draw(1), 1);
  EXPECT_NEAR(host.boneTransforms[0][2][3], 30, 1e-5f) << "the carrier's hand";
  EXPECT_NEAR(host.boneTransforms[1][0][3], 4, 1e-5f);
  EXPECT_NEAR(host.boneTransforms[1][2][3], 30, 1e-5f) << "the barrel hangs from the hand";

  follower->curstate.movetype = 0;
  ASSERT_EQ(Draw(1), 1);
  EXPECT_NEAR(host.boneTransforms[1][2][3], 0, 1e-5f) << "not following, its own bones";
}

TEST_F(StudioTest, SequenceGroupsLoadOnceFromTheCache) {
  StudioModelDesc desc = SmallModel();
  desc.group_files = {"models/thing01.mdl"};
  // Moves the animation out of the main model into the group file, so the bone can reach 7 only if
  // that file is loaded and read.
  desc.sequences[0].group = 1;
  desc.sequences[0].animation = {{{}}};
  desc.sequences[0].animation[0][0].channels[1] = vt::host::ChannelOfFrames({7});
  host.addStudioGroupFile("models/thing01.mdl", vt::host::BuildStudioGroupFile(desc, 1));
  Use(desc);
  ASSERT_EQ(Draw(0), 1);
  // The second draw has to find the group in the cache: the loading line and the call to slot 0
  // must both appear once for the two draws.
  ASSERT_EQ(Draw(0), 1);
  EXPECT_EQ(host.developerPrinted, std::vector<std::string>{"loading models/thing01.mdl\n"});
  EXPECT_EQ(host.callsOf(0, ClientCall::Studio).size(), 1u);
  EXPECT_EQ(host.callsOf(0, ClientCall::Studio)[0]->detail, "16 8");
  EXPECT_NEAR(host.boneTransforms[0][1][3], 7, 1e-5f);
}

TEST_F(StudioTest, TooManyAttachmentsAreReportedAndTheFirstFourUsed) {
  StudioModelDesc desc = SmallModel();
  // One attachment more than the entity has room for. Each x equals its index, so attachment 3 at
  // the entity's height of 100 shows that the first four were kept in order.
  for (int i = 0; i < 5; ++i) desc.bone_attachments.push_back({0, Vector(static_cast<float>(i), 0, 0)});
  Use(desc);
  entity->origin = Vector(0, 0, 100);
  ASSERT_EQ(Draw(2), 1);
  // Drawn twice to show that the message is given once and not in each frame.
  ASSERT_EQ(Draw(2), 1);
  EXPECT_EQ(host.developerPrinted, std::vector<std::string>{"Too many attachments on thing\n"});
  EXPECT_EQ(entity->attachment[3], Vector(3, 0, 100));
}

// Each case breaks one thing a model file may get wrong.
struct BrokenModel {
  const char *what;
  // A plain function pointer is enough because the changes capture nothing. Each one edits the
  // loaded model in place.
  void (*breakIt)(studiohdr_t *header);
};

// Most values lie just outside what is allowed, to catch a limit that is off by one. The count of
// 1 << 30 body parts is there for another reason: multiplied by the size of a record it no longer
// fits 32 bits, so a check done in 32 bits could let it pass.
const BrokenModel kBrokenModels[] = {
    {"129 bones", [](studiohdr_t *h) { h->numbones = 129; }},
    {"sequence group -1", [](studiohdr_t *h) { Record<mstudioseqdesc_t>(h, h->seqindex)->seqgroup = -1; }},
    {"sequence group 16", [](studiohdr_t *h) { Record<mstudioseqdesc_t>(h, h->seqindex)->seqgroup = 16; }},
    {"sequence group past the table", [](studiohdr_t *h) { Record<mstudioseqdesc_t>(h, h->seqindex)->seqgroup = 3; }},
    {"three blends", [](studiohdr_t *h) { Record<mstudioseqdesc_t>(h, h->seqindex)->numblends = 3; }},
    {"parent after child", [](studiohdr_t *h) { Record<mstudiobone_t>(h, h->boneindex)[0].parent = 1; }},
    {"bone controller index", [](studiohdr_t *h) { Record<mstudiobone_t>(h, h->boneindex)[1].bonecontroller[5] = 1; }},
    {"controller slot", [](studiohdr_t *h) { Record<mstudiobonecontroller_t>(h, h->bonecontrollerindex)->index = -1; }},
    {"bones past the data", [](studiohdr_t *h) { h->boneindex = h->length - 100; }},
    {"body parts past the data", [](studiohdr_t *h) { h->numbodyparts = 1 << 30; }},
    {"animation past the data", [](studiohdr_t *h) { Record<mstudioseqdesc_t>(h, h->seqindex)->animindex = h->length; }},
    {"run offset past the data",
     [](studiohdr_t *h) {
       // The record of the second bone, the one with animation. Channel offsets are counted from
       // that record, and this one is close to the largest that 16 bits can hold, far beyond a
       // model this small.
       auto *anim = Record<mstudioanim_t>(h, Record<mstudioseqdesc_t>(h, h->seqindex)->animindex);
       anim[1].offset[4] = 0xFFF0;
     }},
    {"runs ending early", [](studiohdr_t *h) { h->length -= 8; }},
};

TEST_F(StudioTest, BrokenModelsAreRefusedOnceAndNeverReadPastTheirData) {
  StudioModelDesc desc = SmallModel();
  // The second bone, the controller and the ten-value channel are there for the table to damage;
  // without them several cases would have nothing to break.
  desc.bones.push_back(Bone("tail", 0));
  desc.controllers = {{STUDIO_X, 0, 1, 0}};
  desc.sequences[0].animation = {{{}, {}}};
  desc.sequences[0].animation[0][1].channels[4] = vt::host::ChannelOfFrames({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  entity->curstate.frame = 255;  // the last frames, where a cut run ends
  Use(desc);
  // Shows that the model is accepted as it stands, so a refusal below is due to the one change
  // made to it.
  ASSERT_EQ(Draw(3), 1) << "unbroken, the model draws";
  for (const BrokenModel &broken : kBrokenModels) {
    Use(desc);
    broken.breakIt(Header(entity->model));
    host.clearLogs();
    // The first draw finds the damage and reports it. The second must be refused too, but
    // silently, because the verdict is remembered for the model.
    EXPECT_EQ(Draw(3), 0) << broken.what;
    EXPECT_EQ(Draw(3), 0) << broken.what;
    EXPECT_EQ(host.developerPrinted, std::vector<std::string>{"Broken studio model thing is not drawn\n"})
        << broken.what;
    EXPECT_EQ(CountOf(25), 0) << broken.what;
  }
}

TEST_F(StudioTest, GaitOverNoFramesRefusesThePlayer) {
  StudioModelDesc desc = SmallModel();
  // A gait sequence of zero frames leaves nothing to take the legs' frame from.
  desc.sequences.push_back(Sequence("walk", 0));
  entity_state_s state = PlayerState(desc);
  state.gaitsequence = 1;
  EXPECT_EQ(DrawPlayer(1, &state), 0);
  EXPECT_EQ(CountOf(25), 0);
  // Even without the gait the player stays undrawn, because the refusal belongs to the model and
  // not to the state that led to it.
  state.gaitsequence = 0;
  EXPECT_EQ(DrawPlayer(1, &state), 0) << "refused for good";
}

}  // namespace

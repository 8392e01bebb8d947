#pragma once
// A 60-bone model with two sequences of two blends each, every bone animated
// on all six channels, drawn 0.1 s into a cross-fade from one sequence to the
// other: the heaviest ordinary bone set-up (two blends for each sequence and
// the fade between them).
#include <cmath>

#include "client_host.h"
#include "studio_model_renderer.h"

class StudioBenchScene {
 public:
  static constexpr int kBones = 60;
  static constexpr int kFrames = 30;

  StudioBenchScene() {
    vt::host::ClientEntryPoints entries;
    entries.HUD_GetStudioModelInterface = HUD_GetStudioModelInterface;
    host_.attachLinkedClient(entries);
    // The engine answers at once; the host's call log would be measured too.
    host_.studioTable().isHardware = [] { return 1; };
    ok_ = host_.getStudioModelInterface() == 1;

    vt::host::StudioModelDesc desc;
    desc.name = "bench";
    for (int i = 0; i < kBones; ++i) {
      vt::host::StudioBone bone;
      bone.name = "bone" + std::to_string(i);
      bone.parent = i == 0 ? -1 : (i - 1) / 2;
      for (int c = 0; c < 3; ++c) bone.scale[c + 3] = 0.001f;
      desc.bones.push_back(bone);
    }
    for (int s = 0; s < 2; ++s) {
      vt::host::StudioSequence seq;
      seq.label = s == 0 ? "walk" : "run";
      seq.frames = kFrames;
      seq.fps = 30;
      seq.loops = true;
      seq.blends = 2;
      seq.animation.assign(2, std::vector<vt::host::StudioBoneAnim>(kBones));
      for (int b = 0; b < 2; ++b)
        for (int i = 0; i < kBones; ++i)
          for (int c = 0; c < 6; ++c) {
            std::vector<int16_t> frames(kFrames);
            for (int f = 0; f < kFrames; ++f)
              frames[f] = static_cast<int16_t>(std::lround(800 * std::sin(0.2 * f + i + c + 3 * b + s)));
            seq.animation[b][i].channels[c] = vt::host::ChannelOfFrames(frames);
          }
      desc.sequences.push_back(seq);
    }
    desc.body_parts = {{}};

    entity_ = host_.entity(1);
    entity_->model = host_.model(host_.addStudioModel("models/bench.mdl", desc));
    entity_->curstate.sequence = 1;
    entity_->curstate.frame = 100;
    entity_->curstate.framerate = 1;
    entity_->curstate.animtime = 10.0f;
    entity_->curstate.blending[0] = 100;
    entity_->latched.prevanimtime = 9.9f;
    entity_->latched.prevblending[0] = 60;
    entity_->latched.prevsequence = 0;
    entity_->latched.prevframe = 7.5f;
    entity_->latched.prevseqblending[0] = 200;
    entity_->latched.sequencetime = 9.95f;

    // The model stands at the origin, unturned.
    for (int i = 0; i < 3; ++i) host_.rotationMatrix[i][i] = 1;

    CGameStudioModelRenderer &r = g_StudioRenderer;
    r.m_pEntity = entity_;
    r.m_pModel = entity_->model;
    r.m_pHeader = static_cast<studiohdr_t *>(entity_->model->cache.data);
    r.m_pPlayer = nullptr;
    r.m_bInterpolate = 1;
    r.m_flCurrentTime = 10.05;
    r.m_flPreviousTime = 10.0;
  }

  bool ok() const { return ok_; }
  void SetUp() { g_StudioRenderer.StudioSetupBones(); }
  const float (*Bones() const)[3][4] { return host_.boneTransforms; }

 private:
  vt::host::ClientHost host_;
  cl_entity_s *entity_ = nullptr;
  bool ok_ = false;
};

#pragma once
// The scenes the movement benchmarks run: a walk on flat ground among 32
// boxes, a climb up a staircase and a swim through deep water. Each Step runs
// one command and puts the player back at the start when the scene is done,
// so any number of commands measures the same work.

#include <cmath>

#include "pm_consts.h"
#include "pm_test_world.h"

class PmBenchScene {
 public:
  enum Kind { kWalk, kStairs, kSwim };

  explicit PmBenchScene(Kind kind) : m_kind(kind) {
    m_world.Init();
    switch (kind) {
      case kWalk:
        m_world.AddFloor();
        for (int i = 0; i < 32; ++i) {
          // A ring of pillars around the walk.
          const float a = static_cast<float>(i) * 0.19634954f;  // 2 pi / 32
          const float x = 400.0f * std::cos(a);
          const float y = 400.0f * std::sin(a);
          m_world.AddBox(x - 24, y - 24, 0, x + 24, y + 24, 128);
        }
        break;
      case kStairs:
        m_world.AddFloor();
        for (int i = 0; i < 32; ++i)
          m_world.AddBox(64.0f + 16.0f * i, -256, 0, 4096, 256, 16.0f * (i + 1));
        break;
      case kSwim:
        m_world.AddFloor(-2048);
        m_world.AddBox(-4096, -4096, -2048, 4096, 4096, 2048, CONTENTS_WATER);
        break;
    }
    Reset();
  }

  void Step() {
    playermove_s &s = m_world.State();
    ++m_commands;
    switch (m_kind) {
      case kWalk:
        // Walk in a wide circle inside the ring of pillars.
        s.cmd.view_angles[1] = static_cast<float>((m_commands * 2) % 360);
        m_world.Run(10, 320, 0, 0, 0);
        if (m_commands >= 600) Reset();
        break;
      case kStairs:
        m_world.Run(10, 320, 0, 0, 0);
        if (s.origin[0] > 560.0f || m_commands >= 400) Reset();
        break;
      case kSwim:
        s.cmd.view_angles[0] = -20;
        m_world.Run(10, 320, 0, 40, 0);
        if (m_commands >= 600) Reset();
        break;
    }
  }

  PmTestWorld &World() { return m_world; }

 private:
  void Reset() {
    playermove_s &s = m_world.State();
    m_commands = 0;
    for (float &v : s.velocity) v = 0;
    s.cmd.view_angles[0] = 0;
    s.cmd.view_angles[1] = 0;
    m_world.sounds.clear();
    m_world.diagnostics.clear();
    m_world.messages.clear();
    if (m_kind == kSwim) {
      s.origin[0] = 0;
      s.origin[1] = 0;
      s.origin[2] = 0;
      s.ground_entity = -1;
    } else {
      m_world.PlaceStanding(m_kind == kWalk ? -200.0f : 0.0f, 0, 0);
    }
  }

  Kind m_kind;
  PmTestWorld m_world;
  int m_commands = 0;
};

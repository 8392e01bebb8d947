#pragma once
// The fixture every movement test starts from: an initialised movement module
// on a fresh state in an empty world.

#include <gtest/gtest.h>

#include <cmath>

#include "pm_consts.h"
#include "pm_math.h"
#include "pm_test_world.h"

class PmTest : public ::testing::Test {
 protected:
  void SetUp() override { world.Init(); }

  // Use an operation directly, as the driver would.
  void Bind() { pmove = &world.State(); }

  bool Finite(const float *v) const { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }
  int SoundCount(const std::string &sample) const {
    int n = 0;
    for (const PmSound &s : world.sounds) n += s.sample == sample;
    return n;
  }

  PmTestWorld world;
  playermove_s &s = world.State();
};

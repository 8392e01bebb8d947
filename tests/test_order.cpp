// Linked into every test program: a shuffled run names its seed first, so a
// failure that depends on the order can be run again in the same order.
#include <gtest/gtest.h>

#include <cstdio>

namespace vt_test_order {

class SeedReport : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!GTEST_FLAG_GET(shuffle)) return;
    std::printf("Shuffled with seed %d (again: --gtest_shuffle --gtest_random_seed=%d)\n",
                ::testing::UnitTest::GetInstance()->random_seed(),
                ::testing::UnitTest::GetInstance()->random_seed());
    std::fflush(stdout);
  }
};

const ::testing::Environment *const kSeedReport = ::testing::AddGlobalTestEnvironment(new SeedReport);

}  // namespace vt_test_order

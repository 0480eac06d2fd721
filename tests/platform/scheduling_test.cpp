// The short slice the client asks for: taken for a normal thread with its nice value kept,
// inherited by threads started later, and no change for a thread under a policy the user
// chose.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "platform/scheduling.h"

namespace {

// The calling thread's slice as the kernel's own report shows it; 0 if it shows none.
uint64_t SliceNow() {
  std::ifstream report("/proc/thread-self/sched");
  std::string line;
  while (std::getline(report, line))
    if (line.rfind("se.slice", 0) == 0) return std::stoull(line.substr(line.find(':') + 1));
  return 0;
}

// Runs body on a thread of its own, so that the test's threads keep their settings.
template <typename F>
void OnOwnThread(F body) {
  std::thread(body).join();
}

TEST(ShortSliceTest, NormalThreadGetsItKeepsItsNiceAndPassesItOn) {
  OnOwnThread([] {
    if (SliceNow() == 0) GTEST_SKIP() << "this kernel shows no slices";
    ASSERT_EQ(setpriority(PRIO_PROCESS, gettid(), 3), 0);
    const uint64_t before = SliceNow();
    ASSERT_GT(before, ShortSliceNs) << "the default slice is expected to be longer";
    EXPECT_TRUE(AskForShortSlice());
    EXPECT_EQ(SliceNow(), ShortSliceNs);
    EXPECT_EQ(getpriority(PRIO_PROCESS, gettid()), 3);
    EXPECT_EQ(sched_getscheduler(0), SCHED_OTHER);
    uint64_t child = 0;
    std::thread([&] { child = SliceNow(); }).join();
    EXPECT_EQ(child, ShortSliceNs);
    // Asked again, there is nothing to change.
    EXPECT_FALSE(AskForShortSlice());
    EXPECT_EQ(SliceNow(), ShortSliceNs);
  });
}

TEST(ShortSliceTest, ThreadUnderAnotherPolicyIsLeftAlone) {
  for (const int policy : {SCHED_BATCH, SCHED_IDLE}) {
    OnOwnThread([policy] {
      const sched_param none{};
      ASSERT_EQ(sched_setscheduler(0, policy, &none), 0);
      const uint64_t before = SliceNow();
      EXPECT_FALSE(AskForShortSlice()) << policy;
      EXPECT_EQ(sched_getscheduler(0), policy);
      EXPECT_EQ(SliceNow(), before) << policy;
    });
  }
}

}  // namespace

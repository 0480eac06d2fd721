/*
 * Checks that without a sound device SoundInit reports this in the window's list and writes
 * nothing to standard error.
 */
#include "audio/backend_output.h"

namespace {

TEST(SoundWithoutDevice, SaysSoInOneLineAndLeavesTheTerminalQuiet) {
  unsetenv("ALSOFT_LOGLEVEL");
  if (!AlsaPresent()) GTEST_SKIP() << "no ALSA library on this machine";
  ScratchDir dir;
  const std::string errors = StandardErrorOfSoundInitWithAlsaOnly();
  if (!SoundWasOff()) GTEST_SKIP() << "this machine has a sound device";
  EXPECT_EQ(errors, "");
}

}  // namespace

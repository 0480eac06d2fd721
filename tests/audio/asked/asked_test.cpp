#include "audio/backend_output.h"

namespace {

// The user who asks OpenAL Soft for its log through its own setting gets the back ends'
// reasons as before.
TEST(SoundWithoutDevice, TheBackEndsTalkWhenTheUserAsksForTheirLog) {
  setenv("ALSOFT_LOGLEVEL", "1", 1);
  if (!AlsaPresent()) GTEST_SKIP() << "no ALSA library on this machine";
  ScratchDir dir;
  const std::string errors = StandardErrorOfSoundInitWithAlsaOnly();
  if (!SoundWasOff()) GTEST_SKIP() << "this machine has a sound device";
  EXPECT_NE(errors.find("ALSA lib"), std::string::npos) << errors;
  EXPECT_NE(errors.find("AL lib: (EE)"), std::string::npos) << errors;
}

}  // namespace

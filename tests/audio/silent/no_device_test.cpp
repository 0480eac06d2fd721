#include <AL/alc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "audio/sound.h"
#include "audio/wave_files.h"
#include "shell/link.h"
#include "shell/state.h"
#include "support/scratch.h"

namespace {

// OpenAL Soft told to use only a back end that does not exist: alcOpenDevice fails, as on
// a machine without any sound device.
TEST(SoundWithoutDevice, StartsSilentlyLoadsInOrderAndEveryCallIsHarmless) {
  ASSERT_EQ(setenv("ALSOFT_DRIVERS", "vorlen-no-such-backend", 1), 0);
  ScratchDir dir;
  ResetClientStateForTests();
  SetWindowLink(nullptr);
  HeadlessWindow() = THeadlessWindow{};
  std::filesystem::create_directory("sounds");
  WriteFileBytes("sounds/snd_chat.wav", wavefiles::Wave(1, 16, 22050, "abcd"));

  SoundInit();
  EXPECT_EQ(alcGetCurrentContext(), nullptr);

  // One line says that sound is off; every file but the chat sound is missing, and the log
  // shows the load order.
  std::vector<std::string> expected = {NoSoundDeviceLine};
  for (const char* name :
       {"snd_ammo", "snd_health", "snd_armor", "snd_score", "snd_spawn", "snd_g1", "snd_g2",
        "snd_g3", "snd_g4", "snd_g5", "snd_skinD0", "snd_skinP0", "snd_skinD1", "snd_skinP1",
        "snd_skinD2", "snd_skinP2", "snd_skinD3", "snd_skinP3"})
    expected.push_back(std::string("sounds\\") + name + ".wav not found!");
  EXPECT_EQ(HeadlessWindow().Items, expected);
  EXPECT_EQ(SndChat, 0u);  // present, but there is nothing to put it in

  static int hooked = 0;
  SoundPlayHook = [](unsigned, int) { ++hooked; };
  ViewIndex = 3;
  Clients[5].FX = 2.5f;
  SoundUpdate();
  SoundPlay(SndChat, 0);
  SoundPlay(SndWeapon[1], 24);
  SoundShutdown();
  SoundPlayHook = nullptr;
  EXPECT_EQ(hooked, 2);
  EXPECT_EQ(alcGetCurrentContext(), nullptr);
}

}  // namespace

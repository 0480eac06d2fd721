#include <AL/al.h>
#include <AL/alc.h>
#include <AL/efx.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/sound.h"
#include "audio/wave_files.h"
#include "shell/link.h"
#include "shell/state.h"
#include "support/scratch.h"

namespace fs = std::filesystem;
using namespace wavefiles;

namespace {

// OpenAL Soft reads its configuration once per process, so one folder serves the whole
// program: the configuration that sends the mix to a WAV file, and the game's sounds.
const fs::path& WaveFolder() {
  static ScratchDir dir;
  static const bool ready = [] {
    fs::create_directory("sounds");
    WriteFileBytes("sounds/snd_g1.wav", Wave(1, 16, 22050, Tone16(22050, 0.25, 440)));
    WriteFileBytes("sounds/snd_g2.wav", Riff(FmtContents(1, 16, 22050), Chunk("LIST", "ab")));
    WriteFileBytes("sounds/snd_spawn.wav", Wave(2, 8, 11025, std::string(2000, '\x90')));
    WriteFileBytes("alsoft.conf",
                   "[general]\n"
                   "channels = stereo\n"
                   "sample-type = int16\n"
                   "frequency = 44100\n"
                   "hrtf = false\n"
                   "stereo-mode = speakers\n"
                   "stereo-encoding = panpot\n"
                   "[wave]\n"
                   "file = " +
                       (dir.Path() / "mix.wav").string() + "\n");
    setenv("ALSOFT_CONF", (dir.Path() / "alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    return true;
  }();
  (void)ready;
  return dir.Path();
}

struct TMix {
  double Left = 0, Right = 0;  // sums of squared samples
};

// The mixed output as OpenAL Soft wrote it: 16-bit stereo, left sample first.
TMix ReadMix() {
  const std::string b = ReadFileBytes(WaveFolder() / "mix.wav");
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1])
                                                                   << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  TMix mix;
  size_t pos = 12;
  while (pos + 8 <= b.size()) {
    const std::string id = b.substr(pos, 4);
    const size_t length = u32(pos + 4);
    if (id == "fmt ") {
      EXPECT_EQ(u16(pos + 10), 2u) << "channels";
      EXPECT_EQ(u16(pos + 22), 16u) << "bits";
    }
    if (id == "data") {
      const size_t end = std::min(b.size(), pos + 8 + length);
      for (size_t at = pos + 8; at + 4 <= end; at += 4) {
        const double l = static_cast<int16_t>(u16(at)), r = static_cast<int16_t>(u16(at + 2));
        mix.Left += l * l;
        mix.Right += r * r;
      }
      return mix;
    }
    pos += 8 + length;
  }
  ADD_FAILURE() << "no data in the mix";
  return mix;
}

class SoundOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::current_path(WaveFolder());
    ResetClientStateForTests();
    SetWindowLink(nullptr);
    HeadlessWindow() = THeadlessWindow{};
    Volume = 1.0f;
    SoundInit();
    ASSERT_NE(alcGetCurrentContext(), nullptr) << "the wave back end did not open";
  }
  void TearDown() override { SoundShutdown(); }
};

TEST_F(SoundOutput, BuffersForGoodUnusableAndMissingFiles) {
  EXPECT_NE(SndWeapon[1], 0u);
  EXPECT_NE(SndSpawn, 0u);
  EXPECT_EQ(SndWeapon[2], 0u);
  EXPECT_EQ(SndWeapon[3], 0u);
  EXPECT_EQ(SndAmmo, 0u);
  ALint size = 0, channels = 0, bits = 0, rate = 0;
  alGetBufferi(SndWeapon[1], AL_SIZE, &size);
  alGetBufferi(SndSpawn, AL_CHANNELS, &channels);
  alGetBufferi(SndSpawn, AL_BITS, &bits);
  alGetBufferi(SndSpawn, AL_FREQUENCY, &rate);
  EXPECT_EQ(size, 2 * 5512);
  EXPECT_EQ(channels, 2);
  EXPECT_EQ(bits, 8);
  EXPECT_EQ(rate, 11025);
  const auto& log = HeadlessWindow().Items;
  auto logged = [&](const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  };
  EXPECT_TRUE(logged("sounds\\snd_g2.wav not a usable sound!"));
  EXPECT_TRUE(logged("sounds\\snd_g3.wav not found!"));
  EXPECT_FALSE(logged("sounds\\snd_g1.wav not found!"));
}

TEST_F(SoundOutput, SourcesFollowThePlayersAndTheViewedOneFollowsTheCamera) {
  CamX = 10.5f;
  CamY = 20.25f;
  DirX = 0.6f;
  DirY = 0.8f;
  ViewIndex = 4;  // spectating slot 4; the own slot 2 stands elsewhere
  SelfIndex = 2;
  for (int i = 1; i <= 24; ++i) {
    Clients[i].FX = static_cast<float>(i);
    Clients[i].FY = 100.0f + i;
  }
  Volume = 0.25f;
  SoundUpdate();
  for (int i = 0; i <= 24; ++i) {
    SCOPED_TRACE(i);
    ALfloat p[3] = {-1, -1, -1}, gain = -1;
    alGetSourcefv(Sources[i], AL_POSITION, p);
    alGetSourcef(Sources[i], AL_GAIN, &gain);
    const bool atCamera = i == 0 || i == 4;
    EXPECT_FLOAT_EQ(p[0], atCamera ? 10.5f : static_cast<float>(i));
    EXPECT_FLOAT_EQ(p[1], atCamera ? 20.25f : 100.0f + i);
    EXPECT_FLOAT_EQ(p[2], 0.0f);
    EXPECT_FLOAT_EQ(gain, 0.25f);
  }
  ALfloat at[6] = {}, pos[3] = {};
  alGetListenerfv(AL_POSITION, pos);
  alGetListenerfv(AL_ORIENTATION, at);
  EXPECT_FLOAT_EQ(pos[0], 10.5f);
  EXPECT_FLOAT_EQ(pos[1], 20.25f);
  const ALfloat expected[6] = {0.6f, 0.8f, 0, 0, 0, -1};
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(at[k], expected[k]) << k;
}

// No effect is ever used; sends would cost memory on every voice of OpenAL Soft.
TEST_F(SoundOutput, TheContextHasNoAuxiliarySends) {
  ALCint sends = -1;
  alcGetIntegerv(alcGetContextsDevice(alcGetCurrentContext()), ALC_MAX_AUXILIARY_SENDS, 1, &sends);
  EXPECT_EQ(sends, 0);
}

TEST_F(SoundOutput, ANewSoundCutsOffTheOldAndBuffer0LeavesTheSourceSilent) {
  SoundPlay(SndWeapon[1], 7);
  ALint state = 0, buffer = -1;
  alGetSourcei(Sources[7], AL_SOURCE_STATE, &state);
  EXPECT_EQ(state, AL_PLAYING);
  SoundPlay(SndWeapon[3], 7);  // weapon 3's file is missing
  alGetSourcei(Sources[7], AL_SOURCE_STATE, &state);
  alGetSourcei(Sources[7], AL_BUFFER, &buffer);
  EXPECT_NE(state, AL_PLAYING);
  EXPECT_EQ(buffer, 0);
}

// The listener looks along (DirX, DirY) with up = (0, 0, -1). OpenAL's right is at x up,
// which is (-DirY, DirX): facing +X on the map, right is +Y, that is down the screen, the
// same side as the camera plane, so what the picture shows on the right is heard there.
TEST_F(SoundOutput, AShotIsHeardFromTheShootersSide) {
  struct Case {
    const char* what;
    float dirX, dirY;
    float dx, dy;  // the shooter relative to the camera, in cells
    bool viewed;   // the shooter is the watched player
    int side;      // -1 left, 0 centre, 1 right
  };
  const Case cases[] = {
      {"facing +X, shooter at +Y", 1, 0, 0, 2, false, 1},
      {"facing +X, shooter at -Y", 1, 0, 0, -2, false, -1},
      {"facing -Y, shooter at +X", 0, -1, 2, 0, false, 1},
      {"shooter at the camera", 1, 0, 0, 0, false, 0},
      {"watched shooter, placed to the side", 1, 0, 0, 2, true, 0},
  };
  bool first = true;
  std::vector<double> totals;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!first) {
      SoundInit();  // a fresh mix file for every case
      ASSERT_NE(alcGetCurrentContext(), nullptr);
    }
    first = false;
    CamX = 30.5f;
    CamY = 30.5f;
    DirX = c.dirX;
    DirY = c.dirY;
    SelfIndex = 1;
    ViewIndex = c.viewed ? 3 : 1;
    Clients[3].FX = CamX + c.dx;
    Clients[3].FY = CamY + c.dy;
    SoundUpdate();
    SoundPlay(SndWeapon[1], 3);
    // The mixer runs at the pace of a real device; once the source has stopped, the whole
    // sound is in the file.
    ALint state = AL_PLAYING;
    for (int wait = 0; wait < 500 && state == AL_PLAYING; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      alGetSourcei(Sources[3], AL_SOURCE_STATE, &state);
    }
    ASSERT_EQ(state, AL_STOPPED);
    SoundShutdown();

    const TMix mix = ReadMix();
    const double total = mix.Left + mix.Right;
    ASSERT_GT(total, 0) << "nothing was heard";
    totals.push_back(total);
    if (c.side > 0) {
      EXPECT_GT(mix.Right, 3 * mix.Left);
    } else if (c.side < 0) {
      EXPECT_GT(mix.Left, 3 * mix.Right);
    } else {
      EXPECT_LT(std::abs(mix.Left - mix.Right), 0.02 * total);
    }
  }
  // Two cells away is quieter than at the camera; the watched shooter is not attenuated.
  EXPECT_LT(totals[0], 0.5 * totals[3]);
  EXPECT_NEAR(totals[4], totals[3], 0.02 * totals[3]);
}

}  // namespace

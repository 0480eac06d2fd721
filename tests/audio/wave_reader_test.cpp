/*
 * Feeds WAV files built in memory to the reader and checks the format, rate and samples that come
 * back, then checks what the sound layer does with such files while no device is open. Each test
 * writes its files by relative name inside its own scratch folder. The reader has two kinds of
 * failure: a file that cannot be opened throws, while one that opens but is no usable sound comes
 * back with Format 0. SoundLoad turns both into buffer 0 plus a message, so the later tests build
 * on the earlier ones.
 */
#include <AL/al.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "audio/sound.h"
#include "audio/wave_files.h"
#include "platform/errors.h"
#include "shell/link.h"
#include "shell/state.h"
#include "support/scratch.h"

using namespace wavefiles;

namespace {

TEST(ReadWave, AcceptsMonoAndStereoIn8And16Bits) {
  ScratchDir dir;
  struct Case {
    int channels, bits, rate, format;
  };
  const Case cases[] = {
      {1, 8, 11025, AL_FORMAT_MONO8},
      {1, 16, 22050, AL_FORMAT_MONO16},
      {2, 8, 8000, AL_FORMAT_STEREO8},
      {2, 16, 44100, AL_FORMAT_STEREO16},
  };
  // Eight bytes make whole sample frames in each case: 8 frames at mono 8 bits, 2 at stereo 16
  // bits, where a frame takes 4 bytes.
  const std::string samples = "\x01\x02\x03\x04\x05\x06\x07\x08";
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.channels << " channels, " << c.bits << " bits");
    WriteFileBytes("s.wav", Wave(c.channels, c.bits, c.rate, samples));
    const TWaveData w = ReadWave("s.wav");
    EXPECT_EQ(w.Format, c.format);
    EXPECT_EQ(w.Rate, c.rate);
    EXPECT_EQ(std::string(w.Samples.begin(), w.Samples.end()), samples);
  }
}

TEST(ReadWave, FindsTheDataChunkAfterALongerFormatChunkAndOtherChunks) {
  ScratchDir dir;
  // An 18-byte format chunk moves the chunk list two bytes on; a list chunk comes first.
  const std::string samples = "\x10\x20\x30\x40";
  // The second data chunk must be ignored: the first one found supplies the samples.
  WriteFileBytes("s.wav", Riff(FmtContents(1, 16, 32000, U16(0)), Chunk("LIST", "INFOISFTabcd") +
                                                                      Chunk("data", samples) +
                                                                      Chunk("data", "later")));
  const TWaveData w = ReadWave("s.wav");
  EXPECT_EQ(w.Format, AL_FORMAT_MONO16);
  EXPECT_EQ(w.Rate, 32000);
  EXPECT_EQ(std::string(w.Samples.begin(), w.Samples.end()), samples);
}

TEST(ReadWave, SkipsThePadByteAfterAnOddChunkAndTakesTheWholeRateRange) {
  ScratchDir dir;
  const std::string samples = "\x10\x20";
  // Both ends of the accepted range; 0 and 192001, just outside it, are refused in the test of
  // unusable files.
  for (int rate : {1, 192000}) {
    SCOPED_TRACE(rate);
    // "odd" is 3 bytes long, so a zero byte follows to bring the next chunk to an even offset.
    // Without skipping it, the reader would look for the "data" name one byte too early.
    WriteFileBytes("s.wav",
                   Riff(FmtContents(1, 8, rate),
                        Chunk("LIST", "odd") + std::string(1, '\0') + Chunk("data", samples)));
    const TWaveData w = ReadWave("s.wav");
    EXPECT_EQ(w.Format, AL_FORMAT_MONO8);
    EXPECT_EQ(w.Rate, rate);
    EXPECT_EQ(std::string(w.Samples.begin(), w.Samples.end()), samples);
  }
}

TEST(ReadWave, UnusableFilesGiveNoFormatAndNoSamples) {
  ScratchDir dir;
  const std::string good = Wave(1, 16, 22050, "abcd");
  std::string pastEnd = good;
  pastEnd.resize(pastEnd.size() - 1);  // the data chunk claims one byte more than is there
  struct Case {
    const char* what;
    std::string bytes;
  };
  // The odd channel and bit cases carry whole frames (6 bytes are one frame of three 16-bit
  // channels), so only the format can be the reason for refusal. The wrapping length is
  // 0xFFFFFFF8: adding the 8-byte chunk header in 32 bits gives 0, which would leave a reader on
  // the same chunk forever.
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"shorter than the header", good.substr(0, 30)},
      {"no data chunk", Riff(FmtContents(1, 16, 22050), Chunk("LIST", "abcd"))},
      {"three channels", Wave(3, 16, 22050, "abcdef")},
      {"24-bit samples", Wave(1, 24, 22050, "abcdef")},
      {"32-bit samples", Wave(2, 32, 22050, "abcdefgh")},
      {"data chunk runs past the end", pastEnd},
      {"chunk before data runs past the end",
       Riff(FmtContents(1, 8, 8000), "LIST" + U32(1000) + "ab" + Chunk("data", "xy"))},
      {"chunk length that would wrap around",
       Riff(FmtContents(1, 8, 8000), "LIST" + U32(0xFFFFFFF8u) + Chunk("data", "xy"))},
      {"format length beyond the file", good.substr(0, 16) + U32(0xFFFFFFF0u) + good.substr(20)},
      {"no RIFF", "RIFX" + good.substr(4)},
      {"no WAVE", good.substr(0, 8) + "AVI " + good.substr(12)},
      {"format tag 3 (floating point)", good.substr(0, 20) + U16(3) + good.substr(22)},
      {"format tag 0xFFFE (extensible)", good.substr(0, 20) + U16(0xFFFE) + good.substr(22)},
      {"rate 0", Wave(1, 16, 0, "abcd")},
      {"rate 192001", Wave(1, 16, 192001, "abcd")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes("bad.wav", c.bytes);
    const TWaveData w = ReadWave("bad.wav");
    EXPECT_EQ(w.Format, 0);
    EXPECT_TRUE(w.Samples.empty());
  }
}

TEST(ReadWave, AFileThatCannotBeOpenedIsAnInputError) {
  ScratchDir dir;
  EXPECT_THROW(ReadWave("nowhere.wav"), EInOutError);
  // A folder or a pipe of the name is no sound, and the reader never waits on a pipe.
  std::filesystem::create_directory("folder.wav");
  // Nobody opens this pipe for writing, so a plain blocking open for reading would hang the test
  // here.
  ASSERT_EQ(mkfifo("pipe.wav", 0600), 0);
  EXPECT_EQ(ReadWave("folder.wav").Format, 0);
  EXPECT_EQ(ReadWave("pipe.wav").Format, 0);
}

// Before SoundInit there is no device: loading still reports bad and missing files, and
// every sound call passes quietly without touching OpenAL.
class SoundBeforeInit : public ::testing::Test {
 protected:
  ScratchDir dir;
  void SetUp() override {
    ResetClientStateForTests();
    SetWindowLink(nullptr);
    HeadlessWindow() = THeadlessWindow{};
    std::filesystem::create_directory("sounds");
  }
  // The hook is global and outlives the fixture, so it is cleared for the tests that follow.
  void TearDown() override { SoundPlayHook = nullptr; }
};

TEST_F(SoundBeforeInit, LoadReportsMissingAndUnusableFilesAndGivesBuffer0) {
  WriteFileBytes("sounds/snd_good.wav", Wave(1, 16, 22050, "abcd"));
  WriteFileBytes("sounds/snd_bad.wav", Wave(1, 12, 22050, "abcd"));
  // A good file gives 0 here as well, since there is no device to hold a buffer; only the missing
  // message tells it from the two bad ones.
  EXPECT_EQ(SoundLoad("snd_good"), 0u);
  EXPECT_EQ(SoundLoad("snd_bad"), 0u);
  EXPECT_EQ(SoundLoad("snd_gone"), 0u);
  const std::vector<std::string> expected = {"sounds\\snd_bad.wav not a usable sound!",
                                             "sounds\\snd_gone.wav not found!"};
  EXPECT_EQ(HeadlessWindow().Items, expected);
  const std::string log = ReadFileBytes("outlog.txt");
  EXPECT_NE(log.find("sounds\\snd_bad.wav not a usable sound!\r\n"), std::string::npos);
  EXPECT_NE(log.find("sounds\\snd_gone.wav not found!\r\n"), std::string::npos);
}

TEST_F(SoundBeforeInit, PlayReachesTheHookAndTheOtherCallsAreHarmless) {
  // Static because the lambda below captures nothing; cleared in case the test runs more than once
  // in one process.
  static std::vector<std::pair<unsigned, int>> plays;
  plays.clear();
  SoundPlayHook = [](unsigned buffer, int source) { plays.emplace_back(buffer, source); };
  SoundUpdate();
  SoundPlay(7, 3);
  // Buffer 0, which a failed load returns, still reaches the hook.
  SoundPlay(0, 0);
  SoundShutdown();
  const std::vector<std::pair<unsigned, int>> expected = {{7, 3}, {0, 0}};
  EXPECT_EQ(plays, expected);
}

}  // namespace

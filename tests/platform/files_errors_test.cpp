/*
 * Checks the platform layer's file access, error reporting and tick counter. Paths may use
 * backslashes, and opening is limited to regular files so that a pipe cannot stall the program.
 * Errors thrown inside a guarded call go to a replaceable box, and the tick source can be swapped
 * for a fixed value. Box and tick source are global, so the tests put them back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "support/scratch.h"

namespace {

TEST(Files, HostPathTurnsBackslashesIntoSlashes) {
  EXPECT_EQ(HostPath("sprites\\wA.bmp"), "sprites/wA.bmp");
  EXPECT_EQ(HostPath("a\\b\\\\c"), "a/b//c");
  EXPECT_EQ(HostPath("config"), "config");
}

TEST(Files, NamesExistInAnyFormButOnlyRegularFilesOpen) {
  ScratchDir dir;
  std::filesystem::create_directories("help/sub");
  WriteFileBytes("help/index.html", "x");
  ASSERT_EQ(mkfifo("help/pipe", 0600), 0);
  std::string bytes;
  // Read before the loop below, because opening the file with "wb" empties it.
  EXPECT_TRUE(ReadRegularFile("help/index.html", bytes));
  EXPECT_EQ(bytes, "x");
  EXPECT_FALSE(ReadRegularFile("help/pipe", bytes));
  struct Case {
    const char* name;
    bool exists, regular;
  };
  const Case cases[] = {{"help\\index.html", true, true},
                        {"help\\missing.html", false, false},
                        {"help\\sub", true, false},
                        {"help\\pipe", true, false},
                        {"/dev/null", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(c.name), c.exists);
    EXPECT_EQ(IsRegularFile(c.name), c.regular);
    // Opening a pipe normally waits for the other end, so a plain open of help/pipe would hang the
    // test here.
    for (const char* mode : {"rb", "ab", "wb"}) {
      if (!c.exists && mode[0] != 'r') continue;  // those would make the file
      std::FILE* f = OpenRegularFile(HostPath(c.name), mode);
      EXPECT_EQ(f != nullptr, c.regular) << mode << " must return at once, never wait";
      if (f) std::fclose(f);
    }
  }
}

TEST(Errors, RunGuardedShowsTheErrorAndTheNextCallRuns) {
  std::vector<std::string> shown;
  SetErrorBox([&](const std::string& reason) { shown.push_back(reason); });
  bool after = false;
  RunGuarded([] { throw EInOutError("Cannot create file \"outlog.txt\""); });
  RunGuarded([&] { after = true; });
  RunGuarded([] { throw std::runtime_error("other"); });
  // The box refers to the local vector, so it is removed before that goes out of scope.
  SetErrorBox(nullptr);
  EXPECT_TRUE(after);
  EXPECT_EQ(shown, (std::vector<std::string>{"Cannot create file \"outlog.txt\"", "other"}));
  // Without a box installed the error is still caught (and written to standard error).
  RunGuarded([] { throw EInOutError("unseen"); });
}

// Kept outside the test so that the lambda can read it without a capture.
uint32_t fakeNow = 0;

TEST(Clock, TickSourceCanBeReplacedAndRestored) {
  SetTickSource([] { return fakeNow; });
  fakeNow = 0xFFFFFFF0u;
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  SetTickSource(nullptr);
  const uint32_t a = GetTickCount();
  const uint32_t b = GetTickCount();
  // Unsigned subtraction gives the right distance even if the counter wraps to zero between the
  // two readings.
  EXPECT_LE(static_cast<uint32_t>(b - a), 1000u) << "the system clock does not run backwards";
}

}  // namespace

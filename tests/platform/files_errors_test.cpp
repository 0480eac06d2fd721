#include <gtest/gtest.h>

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

TEST(Files, FileExistsSeesFilesByTheirSystemNameButNotFolders) {
  ScratchDir dir;
  std::filesystem::create_directories("help/sub");
  WriteFileBytes("help/index.html", "x");
  EXPECT_TRUE(FileExists("help\\index.html"));
  EXPECT_FALSE(FileExists("help\\missing.html"));
  EXPECT_FALSE(FileExists("help\\sub"));
  EXPECT_FALSE(FileExists("help"));
}

TEST(Errors, RunGuardedShowsTheErrorAndTheNextCallRuns) {
  std::vector<std::string> shown;
  SetErrorBox([&](const std::string& reason) { shown.push_back(reason); });
  bool after = false;
  RunGuarded([] { throw EInOutError("Cannot create file \"outlog.txt\""); });
  RunGuarded([&] { after = true; });
  RunGuarded([] { throw std::runtime_error("other"); });
  SetErrorBox(nullptr);
  EXPECT_TRUE(after);
  EXPECT_EQ(shown, (std::vector<std::string>{"Cannot create file \"outlog.txt\"", "other"}));
  // Without a box installed the error is still caught (and written to standard error).
  RunGuarded([] { throw EInOutError("unseen"); });
}

uint32_t fakeNow = 0;

TEST(Clock, TickSourceCanBeReplacedAndRestored) {
  SetTickSource([] { return fakeNow; });
  fakeNow = 0xFFFFFFF0u;
  EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
  SetTickSource(nullptr);
  const uint32_t a = GetTickCount();
  const uint32_t b = GetTickCount();
  EXPECT_LE(static_cast<uint32_t>(b - a), 1000u) << "the system clock does not run backwards";
}

}  // namespace

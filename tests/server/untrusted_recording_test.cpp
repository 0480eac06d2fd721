// A recording is outside input: a file that breaks the live server's rules is refused with
// the byte where it does, or its texts are brought into range; what is no regular file is
// refused at once; and a replay's memory does not grow with the file.
#include <sys/stat.h>

#include <filesystem>
#include <random>

#include "child.h"
#include "harness.h"
#include "host/hosting.h"
#include "net/rle.h"

using namespace srvtest;

namespace {

TRecordedMap YardMap() {
  TRecordedMap m;
  m.Name = "Yard";
  for (std::string& row : m.Rows) row = std::string(64, ' ');
  m.Rows[0] = std::string(64, 'A');
  m.Roster = {{1, 0, "Walker"}};
  return m;
}

std::string Header(const TRecordedMap& map) {
  TRecordingEncoder e;
  e.Begin(map);
  return e.Bytes;
}

// The map header, then one tick with the given players and events.
std::string OneTick(const TRecordedMap& map, const std::vector<TFramePlayer>& players,
                    const std::vector<std::string>& events = {}) {
  TRecordingEncoder e;
  e.Begin(map);
  TFrame f;
  f.Tick = 5;
  f.Players = players;
  e.AddTick(f, events);
  return e.Bytes;
}

// Where row y's string starts in the header.
size_t RowOffset(const TRecordedMap& map, int y) {
  size_t at = 4 + 1 + 1 + 1 + map.Name.size();
  for (int i = 0; i < y; ++i) at += 1 + RleEncode(map.Rows[i]).size();
  return at;
}

bool NameInRange(const std::string& s) {
  for (char c : s)
    if (uint8_t(c) < 32 || uint8_t(c) == 127) return false;
  return s.size() <= 32;
}

// Every value of what was read lies where the live server keeps it.
void ExpectLiveRanges(const TRecording& rec) {
  EXPECT_TRUE(NameInRange(rec.Map.Name)) << Printable(rec.Map.Name);
  for (const TRosterEntry& r : rec.Map.Roster)
    EXPECT_TRUE(NameInRange(r.Name)) << Printable(r.Name);
  for (const TRecordedTick& t : rec.Ticks) {
    for (const TFramePlayer& p : t.Frame.Players) {
      EXPECT_TRUE(p.Ping >= 1 && p.Ping <= 254);
      EXPECT_LT(p.Angle, 360);
      EXPECT_LT(p.X, 4096);
      EXPECT_LT(p.Y, 4096);
      if (p.State == 4) {
        EXPECT_TRUE(p.Weapon >= 1 && p.Weapon <= 5);
      }
    }
    for (const std::string& e : t.Events) {
      if (e[0] == 1) {
        EXPECT_TRUE(NameInRange(e.substr(3))) << Printable(e);
      }
      if (e[0] == 4) {
        EXPECT_LE(e.size(), 2u + 80) << Printable(e);
        EXPECT_EQ(e.find('\0', 2), std::string::npos) << Printable(e);
      }
    }
  }
}

TEST(UntrustedRecording, ValuesOutOfRangeAreRefusedAtTheirByte) {
  const TRecordedMap yard = YardMap();
  const size_t head = Header(yard).size();
  TRecordedMap badCell = yard, longRow = yard, bigRoster = yard, badTeam = yard;
  badCell.Rows[3][5] = '\x1b';
  longRow.Rows[2] = std::string(70, 'A');
  for (int i = 0; i < 30; ++i) bigRoster.Roster.push_back({uint8_t(1 + i % 24), 0, "R"});
  badTeam.Roster[0].Team = 7;
  std::string teamByte = Header(yard);
  size_t teamAt = RowOffset(yard, 64) + 1;
  teamByte[teamAt] = 2;
  auto walker = [](uint8_t state, uint8_t ping, uint16_t x, uint16_t angle, uint8_t weapon) {
    return std::vector<TFramePlayer>{{1, state, ping, 0, weapon, x, 700, angle}};
  };
  // A tick that starts with its flags, then the parts they name.
  auto raw = [&](const std::string& tick) { return Header(yard) + tick; };
  struct TCase {
    const char* What;
    std::string Bytes;
    std::string Refusal;
    size_t Offset;
  } cases[] = {
      {"a control byte in a map row", Header(badCell), "a map row", RowOffset(badCell, 3)},
      {"a map row of 70 cells", Header(longRow), "a map row", RowOffset(longRow, 2)},
      {"a roster of 30", Header(bigRoster), "a roster of more than 24", RowOffset(yard, 64) + 2},
      {"a roster team of 7", Header(badTeam), "a roster team", RowOffset(yard, 64) + 4},
      {"a team game byte of 2", teamByte, "a team game byte", teamAt},
      {"a facing of 400", OneTick(yard, walker(3, 1, 600, 400, 0)), "a facing", head + 9},
      {"a weapon of 9", OneTick(yard, walker(4, 1, 600, 90, 9)), "a weapon", head + 9},
      {"a ping of 0", OneTick(yard, walker(3, 0, 600, 90, 0)), "a ping", head + 9},
      {"a place off the map", OneTick(yard, walker(3, 1, 5000, 90, 0)), "a place off", head + 9},
      {"65535 events in a tick", raw({char(4), char(255), char(255)}), "more events", head + 1},
      {"200 pickups", raw({char(2), char(200)}), "more than 64 pickups", head + 1},
      {"pickup 0", raw({char(2), char(1), char(0)}), "a pickup number", head + 2},
      {"pickup 65", raw({char(2), char(1), char(65)}), "a pickup number", head + 2},
      {"a connect of slot 30", OneTick(yard, {}, {{char(1), char(30), char(0), 'x'}}),
       "a connect event", head + 8},
      {"a connect of team 9", OneTick(yard, {}, {{char(1), char(3), char(9), 'x'}}), "a team",
       head + 8},
      {"a frag by weapon 9", OneTick(yard, {}, {{char(5), char(9), char(1), char(2)}}),
       "a frag event", head + 8},
      {"a frag of slot 0", OneTick(yard, {}, {{char(5), char(2), char(1), char(0)}}),
       "a frag event", head + 8},
      {"a win of team 4", OneTick(yard, {}, {{char(9), char(4)}}), "a team event", head + 8},
      {"an event of kind 12", OneTick(yard, {}, {{char(12), char(1)}}), "unknown kind", head + 8},
      {"an empty event", OneTick(yard, {}, {""}), "an empty event", head + 8},
      {"a slot present without its entry", raw({char(1 | 16), 0, 0, char(1), 0, 0}), "a ping",
       head + 6},
  };
  for (const TCase& k : cases) {
    TRecording rec;
    std::string error;
    EXPECT_FALSE(DecodeRecording(k.Bytes, rec, error)) << k.What;
    EXPECT_NE(error.find(k.Refusal), std::string::npos) << k.What << ": " << error;
    EXPECT_NE(error.find("at byte " + std::to_string(k.Offset)), std::string::npos)
        << k.What << ": " << error;
  }
}

// Names and chat are cut and cleaned as the live server's are; an empty name becomes the
// slot's default, as live.
TEST(UntrustedRecording, TextsAreBroughtIntoTheLiveRules) {
  TRecordedMap map = YardMap();
  std::string dirty = "Line\nbreak\x1b[2J\a";
  map.Name = dirty + std::string(240, 'n');
  map.Roster[0].Name = std::string(250, 'r') + "\n";
  std::string connect = std::string{char(1), char(2), char(1)} + dirty + std::string(230, 'c');
  std::string blank = std::string{char(1), char(3), char(0)} + "\x01\x02";
  std::string chat = std::string{char(4), char(2), 'a', '\0', 'b', '\a'} + std::string(200, 'x');
  TRecording rec;
  std::string error;
  ASSERT_TRUE(DecodeRecording(OneTick(map, {}, {connect, blank, chat}), rec, error)) << error;
  ExpectLiveRanges(rec);
  EXPECT_EQ(rec.Map.Name, "Linebreak[2J" + std::string(20, 'n'));
  EXPECT_EQ(rec.Map.Roster[0].Name, std::string(32, 'r'));
  ASSERT_EQ(rec.Ticks.size(), 1u);
  const std::vector<std::string>& e = rec.Ticks[0].Events;
  EXPECT_EQ(e[0].substr(3), "Linebreak[2J" + std::string(20, 'c'));
  EXPECT_EQ(e[1].substr(3), "Player3");
  EXPECT_EQ(e[2].substr(2), "ab\a" + std::string(77, 'x'));  // a bell is chat as live
}

// A flipped byte anywhere after the map is refused with its place or read within the live
// ranges; so is any cut.
TEST(UntrustedRecording, FlippedAndCutFilesStayInRange) {
  TRecordedMap map = YardMap();
  TRecordingEncoder e;
  e.Begin(map);
  for (int t = 0; t < 300; ++t) {
    TFrame f;
    f.Tick = uint16_t(t);
    f.Players = {{1, uint8_t(t % 40 == 0 ? 4 : 3), 2, uint8_t(t / 50), 2, uint16_t(200 + t * 3),
                  uint16_t(900 + t % 7), uint16_t(t * 7 % 360)},
                 {5, 1, 9, 0, 0, 0, 0, 0}};
    f.Items = uint64_t(t / 30);
    std::vector<std::string> events;
    if (t % 25 == 0) events.push_back(std::string{char(4), char(1)} + "gg");
    if (t % 60 == 0) events.push_back(std::string{char(1), char(5), char(0)} + "Late");
    e.AddTick(f, events);
  }
  const std::string good = e.Bytes;
  const size_t head = Header(map).size();
  std::mt19937 rng(21);
  int refused = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string bad = good;
    for (int k = 0; k < 1 + round % 3; ++k) bad[head + rng() % (bad.size() - head)] = char(rng());
    if (round % 4 == 0) bad.resize(head + rng() % (bad.size() - head));
    TRecording rec;
    std::string error;
    if (!DecodeRecording(bad, rec, error)) {
      ++refused;
      ASSERT_NE(error.find(" at byte "), std::string::npos) << error;
      continue;
    }
    ExpectLiveRanges(rec);
    if (testing::Test::HasFailure()) return;
  }
  EXPECT_GT(refused, 100);
}

class UntrustedReplay : public ServerFixture {
 protected:
  static int WalkerXOf(const TClientSock& c) {
    const TEntry* e = c.Snap.Find(1);
    return e ? e->X : -1;
  }
  // The replay's start with its log; true when it started.
  static bool StartReplay(const std::string& file, std::string& log, int maxMiB = 64) {
    TServerConfig config;
    config.ReplayFile = file;
    config.ReplayMaxMiB = maxMiB;
    config.Port = 0;
    ServerClose();
    testing::internal::CaptureStdout();
    bool ok = ServerInit(config);
    log = testing::internal::GetCapturedStdout();
    Config.Quiet = true;
    return ok;
  }
};

// What is no regular file is refused at once: a FIFO would hang the start and /dev/zero would
// be read until memory runs out.
TEST_F(UntrustedReplay, OnlyARegularFileWithinTheLimitIsPlayed) {
  ASSERT_EQ(mkfifo("pipe.vrec", 0600), 0);
  std::filesystem::create_directory("folder.vrec");
  WriteFileBytes("big.vrec", Header(YardMap()) + std::string(2 << 20, '\0'));
  struct TCase {
    std::string File, Refusal;
    int MaxMiB;
  } cases[] = {
      {"pipe.vrec", "pipe.vrec: not a regular file", 64},
      {"/dev/zero", "/dev/zero: not a regular file", 64},
      {"folder.vrec", "folder.vrec: a folder", 64},
      {"missing.vrec", "missing.vrec: cannot open", 64},
      {"big.vrec", "big.vrec: 2097367 bytes, more than the 1048576 a replay accepts", 1},
  };
  for (const TCase& k : cases) {
    std::string log;
    EXPECT_FALSE(StartReplay(k.File, log, k.MaxMiB)) << k.File;
    EXPECT_NE(log.find("Cannot replay " + k.Refusal), std::string::npos) << log;
  }
  std::string log;
  EXPECT_TRUE(StartReplay("big.vrec", log, 3)) << log;
}

// Hostile texts of a recording reach the log escaped and the clients and the status answer
// within the live rules.
TEST_F(UntrustedReplay, TheLogClientsAndStatusSeeOnlyValuesInRange) {
  TRecordedMap map = YardMap();
  map.Name = "Evil\n[2027-01-01 00:00:00] Forged line" + std::string(200, '!');
  for (int s = 1; s <= 23; ++s)
    map.Roster.push_back({uint8_t(s), 0, std::string(255, char('a' + s % 26))});
  TRecordingEncoder e;
  e.Begin(map);
  // Longer than the ten seconds that the watcher's first events wait after its map message.
  for (int t = 0; t < 600; ++t) {
    TFrame f;
    f.Tick = uint16_t(t);
    for (int s = 1; s <= 23; ++s) f.Players.push_back({uint8_t(s), 3, 1, 0, 0, 500, 500, 0});
    e.AddTick(f, t == 0 ? std::vector<std::string>{std::string{char(1), char(4), char(0)} +
                                                   std::string(250, 'z') + "\n"}
                        : std::vector<std::string>{});
  }
  WriteFileBytes("evil.vrec", e.Bytes);
  std::string log;
  ASSERT_TRUE(StartReplay("evil.vrec", log)) << log;
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(": Evil[2027-01-01 00:00:00] Forged, 0:18, 1 slot(s)"), std::string::npos)
      << log;

  Port = ServerOpen();
  TClientSock c(Port);
  Join(c, "Watcher");
  EXPECT_LE(c.Map.Name.size(), 32u);
  for (const auto& [slot, name] : c.Map.Roster) EXPECT_TRUE(NameInRange(name)) << slot;
  ASSERT_FALSE(c.Applied.empty());
  for (const std::string& ev : c.Applied) {
    if (ev[0] == 1) {
      EXPECT_TRUE(NameInRange(ev.substr(3))) << Printable(ev);
    }
  }
  uint8_t challenge[4] = {1, 2, 3, 4};
  std::string answer = EncodeStatusAnswer(challenge, CurrentStatus());
  // 11 fixed bytes, two names of at most 33 and 24 players of at most 38.
  EXPECT_LE(answer.size(), 11u + 2 * 33 + 24 * 38);
}

// The file is checked at the start; one cut or rewritten while it plays stops the replay at
// its last good tick with one line in the log, and the watcher stays.
TEST_F(UntrustedReplay, AFileChangedWhileItPlaysStopsTheReplayOnce) {
  TRecordingEncoder e;
  e.Begin(YardMap());
  for (int t = 0; t < 40000; ++t) {  // more than the reader's buffer holds
    TFrame f;
    f.Tick = uint16_t(t);
    f.Players = {{1, 3, 1, 0, 0, uint16_t(100 + t * 37 % 3000), 500, 0}};
    e.AddTick(f, {});
  }
  WriteFileBytes("cut.vrec", e.Bytes);
  std::string log;
  ASSERT_TRUE(StartReplay("cut.vrec", log)) << log;
  Port = ServerOpen();
  TClientSock c(Port);
  Join(c, "Watcher");
  std::filesystem::resize_file("cut.vrec", e.Bytes.size() / 2);
  Config.Quiet = false;
  testing::internal::CaptureStdout();
  bool quit = false;
  std::string first = ConsoleCommand("seek 1100", quit);
  for (int i = 0; i < 100; ++i) {
    c.SendUpdate(0);
    Tick({&c});
  }
  std::string second = ConsoleCommand("seek 10", quit);
  Config.Quiet = true;
  log = testing::internal::GetCapturedStdout();
  EXPECT_EQ(first, "the recording changed since it was loaded\n");
  EXPECT_EQ(second, "the recording changed since it was loaded; start the replay again\n");
  size_t at = log.find("Replay stops: cut.vrec changed since it was loaded");
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("Replay stops", at + 1), std::string::npos) << log;
  EXPECT_TRUE(Slots[c.Snap.Self].Used);
  EXPECT_GT(WalkerXOf(c), 0);
}

// A recording of empty ticks is the cheapest to write: 1 MiB of it once took 546 MB to play.
// Now the replay reads as it plays, and a file 16 times as long costs no more memory.
TEST(UntrustedReplayMemory, DoesNotGrowWithTheFile) {
  ScratchDir scratch;
  std::string head = Header(YardMap());
  long peak[2] = {};
  const int mib[2] = {1, 16};
  for (int i = 0; i < 2; ++i) {
    std::string name = "empty" + std::to_string(mib[i]) + ".vrec";
    WriteFileBytes(name, head + std::string(size_t(mib[i]) << 20, '\0'));
    TProcess server;
    ASSERT_TRUE(server.Start({"--replay", name, "--port", "0"}));
    ASSERT_TRUE(server.WaitFor("on UDP port", 20000)) << server.Log;
    peak[i] = server.PeakKiB();
    ASSERT_GT(peak[i], 0);
  }
  std::printf("peak memory of a replay: %ld KiB for 1 MiB of empty ticks, %ld KiB for 16 MiB\n",
              peak[0], peak[1]);
  EXPECT_LT(peak[1] - peak[0], 2048);
}

}  // namespace

// Recordings of a running server and their replay to a test client: the replayed snapshots
// are the live ones, tick for tick, and the replay's controls move through them.
#include <filesystem>
#include <map>

#include "harness.h"
#include "host/hosting.h"

using namespace srvtest;

namespace {

std::vector<std::filesystem::path> FilesIn(const std::string& dir) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir)) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

class Replay : public ServerFixture {
 protected:
  static std::string Run(const std::string& line) {
    bool quit = false;
    return ConsoleCommand(line, quit);
  }
  void StartReplay(const std::string& file) {
    TServerConfig config;
    config.ReplayFile = file;
    config.Port = 0;
    config.Quiet = true;
    ServerClose();
    ASSERT_TRUE(ServerInit(config));
    Port = ServerOpen();
    ASSERT_NE(Port, 0);
  }
  // A recording of one player walking east one unit a tick from x = 100, starting at tick
  // word 1000, with slot `watcherSlot` left free (0: every slot taken by still players).
  static std::string WalkRecording(int ticks, int freeSlot) {
    TRecordedMap map;
    map.Name = "Walk";
    for (std::string& row : map.Rows) row = std::string(64, ' ');
    TRecordingEncoder e;
    e.Begin(map);
    for (int t = 0; t < ticks; ++t) {
      TFrame f;
      f.Tick = uint16_t(1000 + t);
      f.Players.push_back(TFramePlayer{1, 3, 1, 0, 0, uint16_t(100 + t), 500, 0});
      for (int s = 2; s <= MaxSlots; ++s)
        if (s != freeSlot) f.Players.push_back(TFramePlayer{uint8_t(s), 1, 1, 0, 0, 0, 0, 0});
      e.AddTick(f, {});
    }
    WriteFileBytes("walk.vrec", e.Bytes);
    return "walk.vrec";
  }
  // The walker's x in the latest snapshot.
  static int WalkerX(const TClientSock& c) {
    const TEntry* e = c.Snap.Find(1);
    return e ? e->X : -1;
  }
  void Step(TClientSock& c, int ticks = 1) {
    for (int i = 0; i < ticks; ++i) {
      c.SendUpdate(0);
      Tick({&c});
    }
  }
};

bool SameEntries(const TSnap& live, const TSnap& replayed, uint8_t watcher) {
  std::vector<TEntry> r;
  for (const TEntry& e : replayed.Players)
    if (e.Slot != watcher) r.push_back(e);
  if (r.size() != live.Players.size()) return false;
  for (size_t i = 0; i < r.size(); ++i) {
    const TEntry &a = live.Players[i], &b = r[i];
    if (a.Slot != b.Slot || a.State != b.State || a.Ping != b.Ping || a.Frags != b.Frags ||
        a.X != b.X || a.Y != b.Y || a.Angle != b.Angle || a.Weapon != b.Weapon)
      return false;
  }
  return live.ItemsPresent == replayed.ItemsPresent;
}

TEST_F(Replay, ARecordedBotMatchIsReplayedTickForTick) {
  TServerConfig config;
  config.Bots = 4;
  config.Seed = 11;
  config.RecordDir = "rec";
  Start(config);
  TClientSock live(Port);
  Join(live, "Live");
  live.SendUpdate(11);  // watches as a spectator
  Tick({&live});
  std::map<uint16_t, TSnap> liveSnaps;
  for (int i = 0; i < 600; ++i) {
    live.SendUpdate(0);
    Tick({&live});
    liveSnaps[TickWord] = live.Snap;  // the session's own words carry a secret offset
  }
  std::vector<std::filesystem::path> files = FilesIn("rec");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string().substr(19), "_First.vrec");

  StartReplay(files[0].string());
  TClientSock watch(Port);
  uint8_t self = Join(watch, "Watcher");
  EXPECT_FALSE(ReplayUsesSlot(self));
  std::map<uint16_t, TSnap> replayed;
  uint16_t last = liveSnaps.rbegin()->first;
  for (int i = 0; i < 800 && !replayed.count(last); ++i) {
    Step(watch);
    if (watch.Snap.MapId == watch.MapId) replayed[TickWord] = watch.Snap;  // the shown tick's
    const TEntry* me = watch.Snap.Find(self);
    ASSERT_TRUE(me && me->State == 1) << "the watcher is a spectator";
  }
  int compared = 0, frags = 0;
  for (const auto& [tick, snap] : liveSnaps) {
    auto r = replayed.find(tick);
    ASSERT_NE(r, replayed.end()) << "tick " << tick << " was not replayed";
    EXPECT_TRUE(SameEntries(snap, r->second, self)) << "tick " << tick;
    ++compared;
  }
  EXPECT_EQ(compared, 600);
  // The events come in batches as live, the live watcher's included: everything it was
  // told comes in the same order in the replay.
  size_t at = 0;
  for (const std::string& e : watch.Applied) {
    if (at < live.Applied.size() && e == live.Applied[at]) ++at;
    frags += e[0] == 5;
  }
  EXPECT_EQ(at, live.Applied.size());
  EXPECT_GT(frags, 0) << "a match without a frag shows little";
}

TEST_F(Replay, TheWatcherTakesTheSlotTheRecordingLeftFree) {
  StartReplay(WalkRecording(20, 7));
  TClientSock first(Port), second(Port);
  EXPECT_EQ(Join(first, "First"), 7);
  second.Send(Connect("Second"));
  Tick({&first, &second});
  EXPECT_TRUE(second.Saw(113));  // a replay server with no free slot is full
  EXPECT_FALSE(second.Saw(110));
  // A watcher cannot join a recorded game.
  Step(first);
  first.SendUpdate(11);
  Tick({&first});
  Step(first);
  EXPECT_EQ(first.Snap.Find(7)->State, 1);

  StartReplay(WalkRecording(20, 0));
  TClientSock late(Port);
  late.Send(Connect("Late"));
  Tick({&late});
  EXPECT_TRUE(late.Saw(113));
}

TEST_F(Replay, PauseSeekSpeedAndTheLoop) {
  StartReplay(WalkRecording(100, 24));
  TClientSock c(Port);
  Join(c, "Watcher");
  Step(c);
  int x = WalkerX(c);
  ASSERT_GE(x, 100);
  // The recorded tick words, with the session's secret offset, a multiple of 8: the shot
  // spread reads the word modulo 8.
  EXPECT_EQ(TickWord, 1000 + (x - 100));
  EXPECT_EQ(c.Snap.Tick % 8, (1000 + (x - 100)) % 8);
  Step(c, 3);
  EXPECT_EQ(WalkerX(c), x + 3);  // the recorded pace

  EXPECT_EQ(Run("pause").substr(0, 16), "replay paused at");
  x = WalkerX(c);
  Step(c, 3);
  EXPECT_EQ(WalkerX(c), x);
  Run("pause");
  EXPECT_EQ(Run("speed 2"), "replay speed 2\n");
  x = WalkerX(c);
  Step(c, 3);
  EXPECT_EQ(WalkerX(c), x + 6);
  Run("speed 0.5");
  x = WalkerX(c);
  Step(c, 4);
  EXPECT_EQ(WalkerX(c), x + 2);
  Run("speed 1");

  // A seek sends the map again, then the replay goes on from there.
  uint8_t mapId = c.ServerMapId;
  EXPECT_EQ(Run("seek 1.5"), "replay at 0:01 of 0:03\n");
  Step(c, 5);
  EXPECT_NE(c.ServerMapId, mapId);
  EXPECT_EQ(c.MapId, c.ServerMapId);
  EXPECT_GE(WalkerX(c), 150);
  EXPECT_LE(WalkerX(c), 155);

  // At the end it starts again.
  Run("seek 2.9");
  bool wrapped = false;
  for (int i = 0; i < 20 && !wrapped; ++i) {
    Step(c);
    wrapped = WalkerX(c) < 110;
  }
  EXPECT_TRUE(wrapped);
  // Plain decimal only: "seek 0x10" is no 16 s, nor "1e1" 10 s.
  for (const char* bad : {"speed 0", "speed 17", "speed x", "seek -1", "seek 0x10", "seek 1e1",
                          "seek inf", "seek 1.5.1", "seek .", "speed 2x", "seek 3\t"})
    EXPECT_NE(Run(bad).find("wants"), std::string::npos) << bad;
  EXPECT_EQ(Run("map next"), "no map change during a replay\n");
}

// A long recording is sought through the few places the replay keeps in it: every seek lands
// on the tick asked for, with the names of that moment, however far apart the places lie.
TEST_F(Replay, ASeekLandsOnItsTickWithTheNamesOfThatMoment) {
  const int ticks = 600000;  // more than 256 places of 1024 ticks: their spacing doubles
  TRecordedMap map;
  map.Name = "Long";
  for (std::string& row : map.Rows) row = std::string(64, ' ');
  map.Roster = {{1, 0, "Early"}};
  TRecordingEncoder e;
  e.Begin(map);
  for (int t = 0; t < ticks; ++t) {
    TFrame f;
    f.Tick = uint16_t(t);
    f.Players = {TFramePlayer{1, 3, 1, 0, 0, uint16_t(100 + t % 3000), 500, 0}};
    e.AddTick(f, t == 400000
                     ? std::vector<std::string>{std::string{char(1), char(1), char(0)} + "Later"}
                     : std::vector<std::string>{});
  }
  WriteFileBytes("long.vrec", e.Bytes);
  StartReplay("long.vrec");
  TClientSock c(Port);
  Join(c, "Watcher");
  Run("pause");
  for (const char* seconds : {"0", "30.72", "9000", "11999.97", "12000", "13000.5", "17999.97"}) {
    Run(std::string("seek ") + seconds);
    Step(c);
    size_t target = size_t(std::stod(seconds) * 1000 / TickMs);
    EXPECT_EQ(WalkerX(c), int(100 + target % 3000)) << seconds;
    std::vector<TStatusPlayer> players = ReplayPlayers();
    ASSERT_EQ(players.size(), 1u);
    EXPECT_EQ(players[0].Name, target >= 400000 ? "Later" : "Early") << seconds;
  }
}

// 23 bots fight on a shipped map for a minute; ten minutes of it must stay within 2 MB.
TEST_F(Replay, ARecordingOfAFullMapStaysSmall) {
  TServerConfig config;
  config.Bots = 23;
  config.Seed = 5;
  config.ScoreLimit = 0;
  config.RecordDir = "rec";
  config.MapFiles = {(BuiltSourceDir() / "maps" / "greathall.map").string(),
                     (BuiltSourceDir() / "maps" / "ironworks.map").string()};
  Start(config);
  const int ticks = 2000;
  for (int i = 0; i < ticks; ++i) ServerTick();
  std::string path = RecordingPath();
  Run("map next");  // a new map, a new file
  ServerTick();
  std::vector<std::filesystem::path> files = FilesIn("rec");
  ASSERT_EQ(files.size(), 2u);
  TRecording rec;
  std::string error;
  ASSERT_TRUE(ReadRecordingFile(path, rec, error)) << error;
  ASSERT_EQ(rec.Ticks.size(), size_t(ticks));
  EXPECT_EQ(rec.Ticks.back().Frame.Players.size(), 23u);
  double tenMinutes = double(std::filesystem::file_size(path)) * (10 * 60 * 1000 / TickMs) / ticks;
  std::printf("23 bots: %ju bytes for %d ticks, %.0f bytes for ten minutes\n",
              std::uintmax_t(std::filesystem::file_size(path)), ticks, tenMinutes);
  EXPECT_LT(tenMinutes, 2 * 1024 * 1024);
}

}  // namespace

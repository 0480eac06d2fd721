// The recording format on its own: whatever sequence of snapshots goes in comes out
// unchanged, a file cut short keeps its whole ticks, and foreign files are refused.
#include <gtest/gtest.h>

#include <random>

#include "host/record.h"

namespace {

TRecordedMap SmallMap() {
  TRecordedMap m;
  m.MapId = 7;
  m.Name = "Yard";
  for (std::string& row : m.Rows) row = std::string(64, ' ');
  m.Rows[0] = std::string(64, 'A');
  m.Rows[5][9] = '3';
  m.ScoreLimit = 15;
  m.Teams = true;
  m.Roster = {{1, 2, "Bot Ansgar"}, {4, 0, "Watcher"}};
  return m;
}

// Only the fields the wire carries for the entry's state.
TFramePlayer Entry(uint8_t slot, uint8_t state, uint8_t frags = 0, uint16_t x = 0, uint16_t y = 0,
                   uint16_t angle = 0, uint8_t weapon = 0, uint8_t ping = 1) {
  TFramePlayer p{slot, state, ping, 0, 0, 0, 0, 0};
  if (state >= 2) p.Frags = frags;
  if (state >= 3) p.X = x, p.Y = y, p.Angle = angle;
  if (state == 4) p.Weapon = weapon;
  return p;
}

std::string Encode(const TRecordedMap& map, const std::vector<TRecordedTick>& ticks) {
  TRecordingEncoder e;
  e.Begin(map);
  for (const TRecordedTick& t : ticks) e.AddTick(t.Frame, t.Events);
  return e.Bytes;
}

void ExpectSame(const std::vector<TRecordedTick>& want, const TRecording& got) {
  ASSERT_EQ(got.Ticks.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got.Ticks[i].Frame, want[i].Frame) << "tick " << i;
    EXPECT_EQ(got.Ticks[i].Events, want[i].Events) << "tick " << i;
  }
}

// A match of 24 slots in which everything the wire can show happens at random: walking
// with and without turns, stops, respawns across the map, deaths, spectating, firing
// with changing weapons, pings, slots leaving and coming back, pickups, events, and the
// odd jump of the tick word.
std::vector<TRecordedTick> RandomMatch(uint32_t seed, int ticks) {
  std::mt19937 rng(seed);
  auto roll = [&](int n) { return int(rng() % uint32_t(n)); };
  TFramePlayer state[25];
  bool in[25];
  int vx[25] = {}, vy[25] = {};
  for (int s = 1; s <= 24; ++s) {
    state[s] = Entry(uint8_t(s), 3, 0, uint16_t(100 + s * 50), 2000, uint16_t(s * 15 % 360));
    in[s] = s != 24;
  }
  std::vector<TRecordedTick> out;
  uint16_t tick = 65530;  // the tick word wraps during the match
  uint64_t items = 0x00FF00FF00FF00FFull;
  for (int t = 0; t < ticks; ++t) {
    TRecordedTick r;
    r.Frame.Tick = roll(500) == 0 ? uint16_t(rng()) : tick;
    tick = uint16_t(r.Frame.Tick + 1);
    if (roll(20) == 0) items ^= uint64_t(1) << roll(64);
    r.Frame.Items = items;
    if (roll(15) == 0) {
      char slot = char(1 + roll(24));
      switch (roll(5)) {
        case 0:
          r.Events.push_back({char(1), slot, char(roll(4)), 'B', 'o', char(0x80 + roll(128))});
          break;
        case 1:
          r.Events.push_back({char(2 + roll(2)), slot});
          break;
        case 2:
          r.Events.push_back({char(5), char(1 + roll(5)), slot, char(1 + roll(24))});
          break;
        case 3:
          r.Events.push_back({char(9), char(roll(4))});
          break;
        default:
          r.Events.push_back(std::string{char(4), slot} + char(1 + roll(255)));
          break;
      }
    }
    if (roll(400) == 0) r.Events.push_back(std::string{char(4), char(0)} + std::string(80, 'e'));
    for (int s = 1; s <= 24; ++s) {
      if (roll(300) == 0) in[s] = !in[s];
      if (!in[s]) continue;
      TFramePlayer& p = state[s];
      int what = roll(100);
      if (what < 3) {
        p.State = uint8_t(1 + roll(4));
      } else if (p.State >= 3) {
        if (what < 10) vx[s] = roll(23) - 11, vy[s] = roll(23) - 11;
        if (what < 2 + 10 && roll(4) == 0) vx[s] = vy[s] = 0;
        p.X = uint16_t(std::clamp(p.X + vx[s], 16, 4047));
        p.Y = uint16_t(std::clamp(p.Y + vy[s], 16, 4047));
        if (what >= 95) p.X = uint16_t(roll(4000)), p.Y = uint16_t(roll(4000));  // respawn
        if (what >= 40 && what < 60) p.Angle = uint16_t((p.Angle + roll(21) - 10 + 360) % 360);
        if (what == 60) p.Angle = uint16_t(roll(360));
        p.State = roll(10) == 0 ? 4 : 3;
        p.Weapon = uint8_t(1 + roll(5));
      }
      if (roll(50) == 0) p.Frags = uint8_t(p.Frags + 1);
      if (roll(30) == 0) p.Ping = uint8_t(1 + roll(254));
      r.Frame.Players.push_back(
          Entry(p.Slot, p.State, p.Frags, p.X, p.Y, p.Angle, p.Weapon, p.Ping));
    }
    out.push_back(r);
  }
  return out;
}

TEST(Recording, ARandomMatchComesBackUnchanged) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::vector<TRecordedTick> ticks = RandomMatch(seed, 3000);
    TRecording got;
    std::string error;
    ASSERT_TRUE(DecodeRecording(Encode(SmallMap(), ticks), got, error)) << error;
    ExpectSame(ticks, got);
  }
}

TEST(Recording, KeepsTheMapMessage) {
  TRecording got;
  std::string error;
  ASSERT_TRUE(DecodeRecording(Encode(SmallMap(), {}), got, error)) << error;
  TRecordedMap want = SmallMap();
  EXPECT_EQ(got.Map.MapId, 7);
  EXPECT_EQ(got.Map.Name, "Yard");
  for (int y = 0; y < 64; ++y) EXPECT_EQ(got.Map.Rows[y], want.Rows[y]);
  EXPECT_EQ(got.Map.ScoreLimit, 15);
  EXPECT_TRUE(got.Map.Teams);
  ASSERT_EQ(got.Map.Roster.size(), 2u);
  EXPECT_EQ(got.Map.Roster[1].Slot, 4);
  EXPECT_EQ(got.Map.Roster[1].Name, "Watcher");
  EXPECT_TRUE(got.Ticks.empty());
}

// The cases a guess gets wrong, one after the other for one player: a start from rest, a
// steady walk, a stop, death and respawn far away, a spectator who keeps frags the wire
// does not show, firing with two weapons in a row, and turns across north.
TEST(Recording, OnePlayersTurnsOfFortune) {
  std::vector<TFramePlayer> life = {
      Entry(3, 3, 0, 500, 500, 0),
      Entry(3, 3, 0, 511, 500, 0),
      Entry(3, 3, 0, 522, 500, 0),
      Entry(3, 3, 0, 533, 500, 0),
      Entry(3, 3, 0, 533, 500, 0),
      Entry(3, 4, 1, 533, 500, 359, 2),
      Entry(3, 4, 1, 533, 500, 2, 3),
      Entry(3, 2, 1),
      Entry(3, 2, 1),
      Entry(3, 3, 1, 3900, 120, 90),
      Entry(3, 1),
      Entry(3, 1),
      Entry(3, 2, 1),
      Entry(3, 3, 2, 3900, 131, 270),
      Entry(3, 3, 2, 3900, 142, 90),
  };
  std::vector<TRecordedTick> ticks;
  for (size_t i = 0; i < life.size(); ++i) {
    TRecordedTick t;
    t.Frame.Tick = uint16_t(100 + i);
    t.Frame.Players = {life[i]};
    ticks.push_back(t);
  }
  TRecording got;
  std::string error;
  ASSERT_TRUE(DecodeRecording(Encode(SmallMap(), ticks), got, error)) << error;
  ExpectSame(ticks, got);
}

TEST(Recording, AFileCutShortKeepsItsWholeTicks) {
  std::vector<TRecordedTick> ticks = RandomMatch(9, 60);
  std::string full = Encode(SmallMap(), ticks);
  std::string head = Encode(SmallMap(), {});
  for (size_t len = head.size(); len < full.size(); ++len) {
    TRecording got;
    std::string error;
    ASSERT_TRUE(DecodeRecording(full.substr(0, len), got, error)) << len << ": " << error;
    ASSERT_LT(got.Ticks.size(), ticks.size());
    for (size_t i = 0; i < got.Ticks.size(); ++i)
      ASSERT_EQ(got.Ticks[i].Frame, ticks[i].Frame) << "cut at " << len << ", tick " << i;
  }
}

TEST(Recording, RefusesWhatIsNoRecording) {
  std::string good = Encode(SmallMap(), RandomMatch(4, 5));
  std::string wrongVersion = good;
  wrongVersion[4] = char(RecordingVersion + 1);
  struct TCase {
    std::string Bytes, Error;
  } cases[] = {
      {"", "not a Vorlen recording"},
      {"VREX" + good.substr(4), "not a Vorlen recording"},
      {wrongVersion, "recording format 2, this server reads format 1"},
      {good.substr(0, 40), "the recording ends inside its map"},
      {Encode(SmallMap(), {}) + char(0x80), "damaged recording: unknown tick flags at byte"},
  };
  for (const TCase& c : cases) {
    TRecording got;
    std::string error;
    EXPECT_FALSE(DecodeRecording(c.Bytes, got, error));
    EXPECT_EQ(error.substr(0, c.Error.size()), c.Error);
  }
}

// A damaged file is refused or read into snapshots the wire can carry: slots 1..24 in
// order, states 1..4, no more ticks than the file has bytes.
TEST(Recording, ADamagedFileGivesOnlyWellFormedTicks) {
  std::string good = Encode(SmallMap(), RandomMatch(5, 200));
  size_t head = Encode(SmallMap(), {}).size();
  std::mt19937 rng(8);
  for (int round = 0; round < 300; ++round) {
    std::string bad = good;
    for (int k = 0; k < 1 + round % 8; ++k) bad[head + rng() % (bad.size() - head)] = char(rng());
    TRecording got;
    std::string error;
    if (!DecodeRecording(bad, got, error)) continue;
    ASSERT_LE(got.Ticks.size(), bad.size());
    for (const TRecordedTick& t : got.Ticks) {
      int last = 0;
      for (const TFramePlayer& p : t.Frame.Players) {
        ASSERT_GT(p.Slot, last);
        ASSERT_LE(p.Slot, 24);
        ASSERT_GE(p.State, 1);
        ASSERT_LE(p.State, 4);
        last = p.Slot;
      }
    }
  }
}

TEST(Recording, FileNamesCarryTheStartAndAHarmlessMapName) {
  std::string name = RecordingFileName(0, "Twin Forts/../x");
  ASSERT_EQ(name.size(), 19 + 1 + 15 + 5);
  EXPECT_EQ(name.substr(20), "Twin_Forts____x.vrec");
  EXPECT_EQ(name[4], '-');
  EXPECT_EQ(name[10], '_');
}

}  // namespace

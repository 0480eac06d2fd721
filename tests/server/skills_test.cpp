// Bot skill and senses, with ServerTick called directly: the ladder of levels in bot-only
// matches on the shipped maps, what a bot notices, and how long it takes to react.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/bots.h"
#include "harness.h"
#include "net/packet.h"
#include "world/map.h"

using namespace srvtest;

namespace {

// Frags of the two bots after ticks of a match between levels first and second.
std::pair<int, int> Match(const std::string& map, uint8_t first, uint8_t second, uint32_t seed,
                          int ticks) {
  TServerConfig config;
  config.Quiet = true;
  config.Seed = seed;
  config.Bots = 2;
  config.BotSkills = {first, second};
  config.ScoreLimit = 0;
  config.MapFiles = {BuiltSourceDir().string() + "/maps/" + map};
  EXPECT_TRUE(ServerInit(config));
  for (int t = 0; t < ticks; ++t) ServerTick();
  return {Slots[1].Frags, Slots[2].Frags};
}

class Ladder : public ::testing::TestWithParam<const char*> {};

// Two minutes of one against one, the sides swapped every other seed so that neither level
// keeps the luckier spawn.
TEST_P(Ladder, HigherSkillOutscoresLower) {
  constexpr int Ticks = 4000;
  auto play = [&](uint8_t high, uint8_t low, int seeds) {
    int h = 0, l = 0;
    for (int seed = 1; seed <= seeds; ++seed) {
      bool swap = seed % 2 == 0;
      auto [a, b] = Match(GetParam(), swap ? low : high, swap ? high : low, uint32_t(seed), Ticks);
      h += swap ? b : a;
      l += swap ? a : b;
    }
    return std::pair{h, l};
  };
  auto [five, one] = play(5, 1, 2);
  EXPECT_GE(five, 3 * one) << "5 against 1: " << five << " to " << one;
  EXPECT_GT(five, 0);
  for (uint8_t low = 1; low <= 4; ++low) {
    auto [h, l] = play(uint8_t(low + 1), low, 6);
    EXPECT_GT(h, l) << int(low + 1) << " against " << int(low) << ": " << h << " to " << l;
  }
}

INSTANTIATE_TEST_SUITE_P(ShippedMaps, Ladder,
                         ::testing::Values("ironworks.map", "greathall.map", "twinforts.map"));

// A bot penned in at cell (20, 32) by decorations, which stop walking but not sight or
// shots: it cannot move, so it turns only because of what it notices. Slot 2 is a player
// that stands (or fires) where the test puts it.
class Senses : public ::testing::Test {
 protected:
  void Start(uint8_t skill, uint32_t seed = 3) {
    std::vector<std::string> rows = OpenRows();
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        if (dx || dy) rows[size_t(32 + dy)][size_t(20 + dx)] = 'e';
    WriteFileBytes("pen.map", MapText("Pen", false, rows));
    TServerConfig config;
    config.Quiet = true;
    config.Seed = seed;
    config.Bots = 1;
    config.BotSkills = {skill};
    config.ScoreLimit = 0;
    config.MapFiles = {"pen.map"};
    ASSERT_TRUE(ServerInit(config));
    Slots[1].X = 20 * 64 + 32, Slots[1].Y = 32 * 64 + 32, Slots[1].Angle = 0;  // facing east
    TSlot& p = Slots[2];
    p.Used = true;
    p.Name = "Target";
    SpawnPlayer(2);
  }
  void PlaceTarget(int cx, uint16_t angle, bool firing) {
    Slots[2].X = uint16_t(cx * 64 + 32), Slots[2].Y = 32 * 64 + 32, Slots[2].Angle = angle;
    Slots[2].FireHeld = firing;
    Slots[2].Ammo[0] = 200;
  }
  // Ticks until the bot first fires, or limit.
  int FirstShot(int limit) {
    for (int t = 1; t <= limit; ++t) {
      Slots[2].LastHeard = TickCount;
      Slots[2].Health = 100;  // the target stays up, whatever it takes
      ServerTick();
      if (Slots[1].FiredThisTick) return t;
    }
    return limit;
  }
  int TurnedToward(int cx) const {
    double a = std::atan2(0.0, (cx - 20) * 64.0) * 57.29578;
    return std::abs(((int(std::lround(a)) - Slots[1].Angle) % 360 + 540) % 360 - 180);
  }
  ScratchDir Scratch;
};

TEST_F(Senses, ABotNoticesWhatIsInViewHeardNearOrHitsItOnly) {
  struct Case {
    const char* what;
    int cell;        // the target's cell on row 32 (the bot is at 20)
    uint16_t angle;  // the target's facing: 0 toward the bot from the west, 180 away
    bool firing;
    bool noticed;
  };
  const Case cases[] = {
      {"silent, six cells behind", 14, 0, false, false},
      {"silent, in view", 26, 180, false, true},
      {"firing away from it, six cells behind", 14, 180, true, true},
      {"firing away from it, sixteen cells behind", 4, 180, true, false},
      {"hitting it from sixteen cells behind", 4, 0, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start(DefaultBotSkill);
    PlaceTarget(c.cell, c.angle, c.firing);
    int shot = FirstShot(200);
    if (c.noticed) {
      // It has turned to the target; it fires only within its range (twelve cells at the
      // default skill), so the far shooter is faced but not answered.
      EXPECT_LE(TurnedToward(c.cell), 15);
      if (std::abs(c.cell - 20) <= 12) {
        EXPECT_LT(shot, 200);
      }
    } else {
      EXPECT_EQ(Slots[1].Angle, 0);
      EXPECT_EQ(shot, 200);
    }
  }
}

// From the first tick an enemy is in view to the first shot: the level's reaction time (and
// up to half again), a tick or two for the aim, and fewer ticks the higher the level.
TEST_F(Senses, ReactionTimeFallsWithSkill) {
  double previous = 1e9;
  for (uint8_t level = 1; level <= 5; ++level) {
    SCOPED_TRACE(int(level));
    const int base = BotSkills[level].ReactionTicks;
    int sum = 0;
    for (uint32_t seed = 1; seed <= 6; ++seed) {
      Start(level, seed);
      PlaceTarget(26, 180, false);
      int shot = FirstShot(200);
      EXPECT_GE(shot, base);
      EXPECT_LE(shot, base + base / 2 + 4);
      sum += shot;
    }
    double seconds = sum / 6.0 * TickMs / 1000;
    EXPECT_LT(seconds, previous);
    previous = seconds;
    if (level == 1) {
      EXPECT_GE(seconds, 0.8);
    }
    if (level == 5) {
      EXPECT_LE(seconds, 0.35);
    }
  }
}

}  // namespace

namespace {

// A scripted newcomer in a human slot, through the real connect and update datagrams: it
// sees what is on its screen (40 degrees either way, 20 cells, no wall between), reacts
// after 0.6 s, turns at a slow 60 degrees a second while it aims, stands still to shoot and
// otherwise walks to random far cells. Against three bots on Great Hall for ten minutes.
struct TNewcomerResult {
  int Frags, Deaths;
};

TNewcomerResult PlayAsNewcomer(uint8_t skill, uint32_t seed) {
  constexpr int Ticks = 20000, Reaction = 20, AimRate = 2;
  TServerConfig config;
  config.Quiet = true;
  config.Seed = seed;
  config.Bots = 3;
  config.BotSkills = {skill};
  config.ScoreLimit = 0;
  config.MapFiles = {BuiltSourceDir().string() + "/maps/greathall.map"};
  EXPECT_TRUE(ServerInit(config));
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  peer.sin_port = htons(40001);
  auto deliver = [&](const std::string& bytes) {
    std::memcpy(&Packet[1], bytes.data(), bytes.size());
    ServerHandleDatagram(int(bytes.size()), peer);
  };
  // It echoes the tick word of the latest snapshot sent to it, the proof first, as a client.
  static uint16_t echo = 0;
  ServerSendHook = [](const sockaddr_in& to, const uint8_t* d, int len) {
    if (ntohs(to.sin_port) == 40001 && len >= 3 && d[0] == 110) echo = uint16_t(d[1] | d[2] << 8);
  };
  deliver(Connect("Newcomer"));
  deliver(char(104) + Word(echo) + Word(0) + char(0) + Word(0) + Word(0) + Word(0));
  int me = 0;
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && !Slots[i].Bot) me = i;
  auto angleTo = [](int x0, int y0, int x1, int y1) {
    return (int(std::lround(std::atan2(double(y1 - y0), double(x1 - x0)) * 57.29578)) + 360) % 360;
  };
  auto diff = [](int to, int from) { return ((to - from) % 360 + 540) % 360 - 180; };
  auto walk = [](int x, int y) {
    return x > 0 && y > 0 && x < 63 && y < 63 && !BlockingTiles.Has(Cell(x, y));
  };
  std::vector<int> path;
  int target = 0, seenFor = 0, jitter = 0, angle = 0, deaths = 0;
  uint8_t lastState = psAlive;
  for (int t = 0; t < Ticks; ++t) {
    const TSlot& s = Slots[me];
    deaths += lastState == psAlive && s.State == psDead;
    lastState = s.State;
    uint8_t action = 0;
    uint16_t x = s.X, y = s.Y;
    if (s.State != psAlive) {
      path.clear(), target = 0;
    } else {
      int seen = 0;
      double nearest = 20 * 64;
      for (int i = 1; i <= MaxSlots; ++i) {
        const TSlot& p = Slots[i];
        if (i == me || !p.Used || p.State != psAlive) continue;
        double d = std::hypot(p.X - s.X, p.Y - s.Y);
        if (d < nearest && std::abs(diff(angleTo(s.X, s.Y, p.X, p.Y), angle)) <= 40 &&
            ClearLine(s.X, s.Y, p.X, p.Y))
          seen = i, nearest = d;
      }
      if (seen != target) target = seen, seenFor = 0;
      if (t % 10 == 0) jitter = int(ServerRandom() % 7) - 3;
      if (target && ++seenFor > Reaction) {
        int want = angleTo(s.X, s.Y, Slots[target].X, Slots[target].Y) + jitter;
        angle = (angle + std::clamp(diff(want, angle), -AimRate, AimRate) + 360) % 360;
        if (std::abs(diff(want, angle)) <= 3) action = 10;
      } else if (!target) {
        if (path.empty()) {  // a random far cell, by a breadth-first search
          std::vector<int> dist(4096, -1), parent(4096, -1), queue{s.X / 64 * 64 + s.Y / 64};
          dist[size_t(queue[0])] = 0;
          for (size_t h = 0; h < queue.size(); ++h) {
            int c = queue[h];
            for (int dx = -1; dx <= 1; ++dx)
              for (int dy = -1; dy <= 1; ++dy) {
                int nx = c / 64 + dx, ny = c % 64 + dy, n = nx * 64 + ny;
                if ((!dx && !dy) || !walk(nx, ny) || dist[size_t(n)] >= 0) continue;
                if (dx && dy && (!walk(nx, c % 64) || !walk(c / 64, ny))) continue;
                dist[size_t(n)] = dist[size_t(c)] + 1, parent[size_t(n)] = c;
                queue.push_back(n);
              }
          }
          for (int k = 0; k < 100 && path.empty(); ++k) {
            int goal = int(ServerRandom() % 4096);
            if (dist[size_t(goal)] >= 10)
              for (int c = goal; dist[size_t(c)] > 0; c = parent[size_t(c)]) path.push_back(c);
          }
        }
        if (!path.empty()) {
          double tx = path.back() / 64 * 64 + 32, ty = path.back() % 64 * 64 + 32;
          double dx = tx - s.X, dy = ty - s.Y, len = std::hypot(dx, dy);
          if (len <= 11) path.pop_back();
          if (len > 11) dx = dx / len * 11, dy = dy / len * 11;
          if (IsFreeSpot(uint16_t(s.X + int(dx)), y)) x = uint16_t(s.X + int(dx));
          if (IsFreeSpot(x, uint16_t(s.Y + int(dy)))) y = uint16_t(s.Y + int(dy));
          if (x == s.X && y == s.Y) path.clear();
          angle =
              (angle + std::clamp(diff(angleTo(s.X, s.Y, int(tx), int(ty)), angle), -8, 8) + 360) %
              360;
        }
      }
    }
    deliver(char(104) + Word(echo) + Word(uint16_t(angle)) + char(action) + Word(x) + Word(y) +
            Word(0));
    ServerTick();
  }
  ServerSendHook = nullptr;
  return {Slots[me].Frags, deaths};
}

// Tried as a new player would, in script: at the default skill a newcomer who aims slowly
// still wins some of the fights; at the top skill it hardly wins any.
TEST(Newcomer, WinsSomeFightsAtTheDefaultSkill) {
  TNewcomerResult normal{}, best = PlayAsNewcomer(5, 1);
  for (uint32_t seed : {1, 2}) {
    TNewcomerResult r = PlayAsNewcomer(DefaultBotSkill, seed);
    normal.Frags += r.Frags, normal.Deaths += r.Deaths;
  }
  SCOPED_TRACE(std::to_string(normal.Frags) + " frags and " + std::to_string(normal.Deaths) +
               " deaths in twenty minutes; at skill 5 " + std::to_string(best.Frags) + " and " +
               std::to_string(best.Deaths) + " in ten");
  EXPECT_GE(normal.Frags, 10);
  EXPECT_GE(3 * normal.Frags, normal.Deaths);
  EXPECT_LT(best.Frags * 6, normal.Frags);
  EXPECT_GT(best.Deaths * 2, normal.Deaths);
}

}  // namespace

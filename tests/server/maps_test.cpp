// Map files: the shipped rotation and the loader's refusals; the command line.
#include <filesystem>
#include <set>

#include "harness.h"

using namespace srvtest;

namespace {

// Tiles from all maps go into one set, so a tile passes if a single map uses it, while the pickup
// limit and the ring rule hold for each map by itself.
TEST(ShippedMaps, LoadFitThePacketAndUseEveryTile) {
  std::vector<std::string> files = ExpandMapList(BuiltSourceDir().string() + "/maps");
  ASSERT_GE(files.size(), 3u);
  std::set<char> used;
  int teamMaps = 0;
  for (const std::string& f : files) {
    TMapFile map;
    std::string error;
    ASSERT_TRUE(LoadMapFile(f, map, error)) << error;
    EXPECT_FALSE(map.Name.empty());
    teamMaps += map.Teams;
    int pickups = 0;
    for (const std::string& row : map.Rows)
      for (char c : row) {
        used.insert(c);
        pickups += c >= '0' && c <= '9';
      }
    EXPECT_LE(pickups, 64) << f;
    // The ring is closed by walls of the map's own.
    for (int i = 0; i < 64; ++i) {
      // Stricter than the loader, which takes a pickup on the ring: the fixture's first map has a
      // '7' at (2, 0) and still loads.
      for (char c : {map.Rows[0][i], map.Rows[63][i], map.Rows[i][0], map.Rows[i][63]})
        EXPECT_TRUE(c >= 'A' && c <= 'Z') << f;
    }
  }
  EXPECT_GE(teamMaps, 1);
  for (char c = 'A'; c <= 'Z'; ++c) EXPECT_TRUE(used.count(c)) << "wall " << c;
  for (char c = 'a'; c <= 'z'; ++c) EXPECT_TRUE(used.count(c)) << "decoration " << c;
  for (char c = '0'; c <= '9'; ++c) EXPECT_TRUE(used.count(c)) << "pickup " << c;
}

TEST(MapFiles, RefuseWhatIsNoMap) {
  ScratchDir scratch;
  std::vector<std::string> good = OpenRows();
  struct Case {
    const char* what;
    std::string text;
  };
  // Each bad map differs from the good one in a single way, so a refusal can be put down to that.
  // In the noisy one a row such as y = 1 has 64 runs of one cell, the worst case for run-length
  // coding.
  std::vector<std::string> shortRow = good, badChar = good, noisy = good;
  shortRow[7].pop_back();
  badChar[3][5] = '#';
  // Every cell its own run: far more than a packet can carry.
  for (int y = 1; y < 63; ++y)
    for (int x = 1; x < 63; ++x) noisy[y][x] = (x + y) % 2 ? 'B' : ' ';
  std::vector<std::string> fewer(good.begin(), good.end() - 1);
  std::vector<std::string> more = good;
  more.push_back(good[0]);
  const Case cases[] = {
      {"a short row", MapText("x", false, shortRow)},
      {"a character that is no tile", MapText("x", false, badChar)},
      {"63 rows", MapText("x", false, fewer)},
      {"65 rows", MapText("x", false, more)},
      {"a map too big for the packet", MapText("x", false, noisy)},
  };
  // Map and error are new in each round, so a message left by the previous case cannot satisfy the
  // check.
  for (const Case& c : cases) {
    WriteFileBytes("m.map", c.text);
    TMapFile map;
    std::string error;
    EXPECT_FALSE(LoadMapFile("m.map", map, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  TMapFile map;
  std::string error;
  EXPECT_FALSE(LoadMapFile("missing.map", map, error));
  // Comments, CR line ends and the header are taken.
  std::string crlf;
  // The whole text is built with plain line ends first, then each one becomes CR LF. The name gets
  // two trailing spaces and the flag is a word instead of a digit.
  for (char ch : "# c\nname: Dock  \nteams: yes\n" + [&] {
         std::string t;
         for (const std::string& r : good) t += r + "\n";
         return t;
       }())
    crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  WriteFileBytes("crlf.map", crlf);
  ASSERT_TRUE(LoadMapFile("crlf.map", map, error)) << error;
  // The value read is "Dock", so neither the two spaces nor the CR may stay in the name.
  EXPECT_EQ(map.Name, "Dock");
  EXPECT_TRUE(map.Teams);
  EXPECT_EQ(map.Rows[0], good[0]);
}

TEST(MapFiles, AFolderListsItsMapsByName) {
  ScratchDir scratch;
  std::filesystem::create_directory("rot");
  // Written as b before a, so the expected order cannot come from creation order. The files are
  // empty: listing goes by the extension and does not load them.
  for (const char* n : {"rot/b.map", "rot/a.map", "rot/notes.txt"}) WriteFileBytes(n, "");
  EXPECT_EQ(ExpandMapList("rot"), (std::vector<std::string>{"rot/a.map", "rot/b.map"}));
  // Neither file exists here, so a comma list is only split, with the blank after the comma
  // dropped.
  EXPECT_EQ(ExpandMapList("x.map, y.map"), (std::vector<std::string>{"x.map", "y.map"}));
}

TEST(CommandLine, OptionsAndTheirRefusals) {
  TServerConfig c;
  std::string msg;
  // Covers both ways to give a value, a separate argument and "=". --teams takes none, or it would
  // swallow --max-players.
  EXPECT_EQ(ParseArgs({"--port", "12000", "--maps=a.map,b.map", "--scorelimit", "5", "--teams",
                       "--max-players", "8", "--bots", "3", "--timeout=20"},
                      c, msg),
            -1)
      << msg;
  EXPECT_EQ(c.Port, 12000);
  EXPECT_EQ(c.MapFiles, (std::vector<std::string>{"a.map", "b.map"}));
  EXPECT_EQ(c.ScoreLimit, 5);
  EXPECT_TRUE(c.ForceTeams);
  EXPECT_EQ(c.MaxPlayers, 8);
  EXPECT_EQ(c.Bots, 3);
  EXPECT_EQ(c.TimeoutSeconds, 20);

  struct Case {
    std::vector<std::string> args;
    int code;
  };
  // --help also makes the parser return false, but with status 0; the others ask for 2. 70000 is
  // above the 16-bit limit of 65535, and the last --port has no value after it.
  const Case cases[] = {
      {{"--help"}, 0},       {{"--port", "70000"}, 2},
      {{"--bots", "x"}, 2},  {{"--max-players", "0"}, 2},
      {{"--frobnicate"}, 2}, {{"--port"}, 2},
  };
  for (const Case& k : cases) {
    TServerConfig d;
    msg.clear();
    EXPECT_EQ(ParseArgs(k.args, d, msg), k.code) << k.args[0];
    EXPECT_FALSE(msg.empty());
  }
  TServerConfig d;
  ParseArgs({"--help"}, d, msg);
  EXPECT_NE(msg.find("--bots"), std::string::npos);
}

}  // namespace

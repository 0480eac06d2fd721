// The options table: the command line, the help text and the README agree with it, and
// --bot-skill reaches the bots.
#include <algorithm>
#include <sstream>

#include "game/bots.h"
#include "harness.h"

using namespace srvtest;

namespace {

// The table's defaults are the record's: nothing given on the command line and nothing set
// in the record mean the same.
TEST(Settings, TheTableDefaultsAreTheRecordDefaults) {
  ScratchDir scratch;
  WriteFileBytes("a.map", MapText("A", false, OpenRows()));
  TServerConfig parsed, plain;
  parsed.Port = 1, parsed.ScoreLimit = 1, parsed.MaxPlayers = 1, parsed.Bots = 9;
  parsed.BotSkills = {5}, parsed.TimeoutSeconds = 1, parsed.Maps = "x";
  std::string msg;
  ASSERT_EQ(ParseArgs({"--maps", "a.map"}, parsed, msg), -1) << msg;
  parsed.Maps = plain.Maps;
  EXPECT_EQ(parsed.Port, plain.Port);
  EXPECT_EQ(parsed.ScoreLimit, plain.ScoreLimit);
  EXPECT_EQ(parsed.MaxPlayers, plain.MaxPlayers);
  EXPECT_EQ(parsed.Bots, plain.Bots);
  EXPECT_EQ(parsed.BotSkills, plain.BotSkills);
  EXPECT_EQ(parsed.BotSkills, std::vector<uint8_t>{DefaultBotSkill});
  EXPECT_EQ(parsed.TimeoutSeconds, plain.TimeoutSeconds);
  EXPECT_EQ(parsed.ForceTeams, plain.ForceTeams);
  EXPECT_EQ(parsed.ListPortFirst, plain.ListPortFirst);
  EXPECT_EQ(parsed.ListPortLast, plain.ListPortLast);
}

// The masters, the addresses of --list-from and the list ports: what each accepts, and the
// command line's masters in place of the file's.
TEST(Settings, MastersAndListAddresses) {
  ScratchDir scratch;
  WriteFileBytes("a.map", MapText("A", false, OpenRows()));
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> masters, from;  // as parsed
    int first, last;                         // list ports
    const char* refusal;                     // "": accepted
  };
  const std::string nine = "http://a,http://b,http://c,http://d,http://e,http://f,http://g,"
                           "http://h,http://i";
  const Case cases[] = {
      {{"--master", "http://m.example:8080/"}, {"http://m.example:8080"}, {}, 10666, 10669, ""},
      {{"--master", "https://a/x,http://b", "--master=http://b//", "--master", "http://c"},
       {"https://a/x", "http://b", "http://c"}, {}, 10666, 10669, ""},
      {{"--master", "ftp://a"}, {}, {}, 0, 0, "start with http:// or https://"},
      {{"--master", "http://a b"}, {}, {}, 0, 0, "no spaces"},
      {{"--master", "http://a,"}, {}, {}, 0, 0, "start with http://"},
      {{"--master", nine}, {}, {}, 0, 0, "at most 8 masters"},
      {{"--list-from", "127.0.0.1:5,host:10666"}, {}, {"127.0.0.1:5", "host:10666"}, 10666, 10669,
       ""},
      {{"--list-from", "127.0.0.1"}, {}, {}, 0, 0, "wants HOST:PORT"},
      {{"--list-from", ":5"}, {}, {}, 0, 0, "wants HOST:PORT"},
      {{"--list-from", "a:0"}, {}, {}, 0, 0, "wants HOST:PORT"},
      {{"--list-from", "a:65536"}, {}, {}, 0, 0, "wants HOST:PORT"},
      {{"--list-from", "a:5x"}, {}, {}, 0, 0, "wants HOST:PORT"},
      {{"--list-ports", "20000"}, {}, {}, 20000, 20000, ""},
      {{"--list-ports", "1-16"}, {}, {}, 1, 16, ""},
      {{"--list-ports", "1-17"}, {}, {}, 0, 0, "at most 16 ports"},
      {{"--list-ports", "9-8"}, {}, {}, 0, 0, "at most 16 ports"},
      {{"--list-ports", "0"}, {}, {}, 0, 0, "at most 16 ports"},
      {{"--list-ports", "5-"}, {}, {}, 0, 0, "at most 16 ports"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args[1]);
    TServerConfig c;
    std::vector<std::string> args = k.args;
    args.push_back("--maps=a.map");
    std::string msg;
    int code = ParseArgs(args, c, msg);
    if (k.refusal[0]) {
      EXPECT_EQ(code, 2);
      EXPECT_NE(msg.find(k.refusal), std::string::npos) << msg;
      continue;
    }
    ASSERT_EQ(code, -1) << msg;
    EXPECT_EQ(c.Masters, k.masters);
    EXPECT_EQ(c.ListFrom, k.from);
    EXPECT_EQ(c.List, !k.from.empty());  // naming addresses asks for the list
    EXPECT_EQ(c.ListPortFirst, k.first);
    EXPECT_EQ(c.ListPortLast, k.last);
  }

  WriteFileBytes("m.conf", "master = http://file-a, http://file-b\nlist-ports = 7000-7001\n");
  TServerConfig fromFile, overridden;
  std::string msg;
  ASSERT_EQ(ParseArgs({"--config", "m.conf", "--maps=a.map"}, fromFile, msg), -1) << msg;
  EXPECT_EQ(fromFile.Masters, (std::vector<std::string>{"http://file-a", "http://file-b"}));
  EXPECT_EQ(fromFile.ListPortFirst, 7000);
  ASSERT_EQ(ParseArgs({"--config", "m.conf", "--maps=a.map", "--master", "http://x", "--master",
                       "http://y"},
                      overridden, msg),
            -1)
      << msg;
  EXPECT_EQ(overridden.Masters, (std::vector<std::string>{"http://x", "http://y"}));
}

TEST(Settings, BotSkillIsOneLevelOrAList) {
  ScratchDir scratch;
  WriteFileBytes("a.map", MapText("A", false, OpenRows()));
  struct Case {
    const char* value;
    std::vector<uint8_t> levels;  // empty: refused
  };
  const Case cases[] = {
      {"3", {3}},   {"1,3,5", {1, 3, 5}}, {"5,5", {5, 5}}, {"0", {}},  {"6", {}},
      {"1,,2", {}}, {"2,", {}},           {"", {}},        {"12", {}}, {"2,x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    TServerConfig config;
    std::string msg;
    int code = ParseArgs({"--maps=a.map", std::string("--bot-skill=") + c.value}, config, msg);
    if (c.levels.empty()) {
      EXPECT_EQ(code, 2);
      EXPECT_NE(msg.find("bot-skill: wants levels"), std::string::npos) << msg;
    } else {
      EXPECT_EQ(code, -1) << msg;
      EXPECT_EQ(config.BotSkills, c.levels);
    }
  }
}

// One level per bot in the order they come, the list repeating; a bot that made room for a
// human comes back with its own level.
TEST(Settings, EachBotPlaysAtItsLevel) {
  ScratchDir scratch;
  WriteFileBytes("a.map", MapText("A", false, OpenRows()));
  TServerConfig config;
  config.Quiet = true;
  config.Bots = 5;
  config.BotSkills = {1, 4};
  config.MapFiles = {"a.map"};
  ASSERT_TRUE(ServerInit(config));
  std::vector<int> levels;
  for (int i = 1; i <= 5; ++i) levels.push_back(Slots[i].Skill);
  EXPECT_EQ(levels, (std::vector<int>{1, 4, 1, 4, 1}));
}

// Every option of the table is in the help text, which fits a terminal of 80 columns and
// ends with the skill table; the README and the help page show the same skill table.
TEST(Settings, HelpReadmeAndHelpPageShowTheTables) {
  std::string help = ServerHelpText();
  for (int i = 0; i < ServerOptionCount; ++i)
    EXPECT_NE(help.find(std::string("  --") + ServerOptions[i].Name + " "), std::string::npos)
        << ServerOptions[i].Name;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(help.find(BotSkillHelp()), std::string::npos);
  std::string readme = ReadFileBytes(BuiltSourceDir() / "README.md");
  EXPECT_NE(readme.find(BotSkillMarkdown()), std::string::npos)
      << "README.md wants the table as it is now:\n"
      << BotSkillMarkdown();
  std::string page = ReadFileBytes(BuiltSourceDir() / "help" / "index.html");
  EXPECT_NE(page.find(BotSkillHtml()), std::string::npos)
      << "help/index.html wants the rows as they are now:\n"
      << BotSkillHtml();
}

}  // namespace

// The settings file: every key reaches the settings, the command line wins over the file,
// and a bad line stops the start with its file and line number.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "harness.h"
#include "host/config.h"

using namespace srvtest;
using namespace std::string_literals;

namespace {

// Each test writes settings files into a scratch directory, runs ParseArgs on a command line that
// names them, and checks the return value, the filled TServerConfig and the message text.
// ParseArgs returns -1 when the start may go on and 2 when it must stop. The message holds the
// reason for a stop, or a warning when the start goes on anyway. Most cases also pass a maps flag
// with an empty a.map, so that the setting under test alone decides the result.
TEST(ConfigFile, EveryKeyReachesTheSettings) {
  ScratchDir scratch;
  // b.map is listed below but never written, and the parse must still return -1: a listed map that
  // is absent does not stop it.
  WriteFileBytes("a.map", "");
  // The lines differ in form on purpose: a blank line, no spaces around the equals sign, leading
  // spaces, a trailing comment and a CR LF ending. None of this may end up in a value.
  WriteFileBytes("server.conf",
                 "# a host's settings\n"
                 "\n"
                 "port = 12000\n"
                 "maps = a.map, b.map   # two maps\n"
                 "scorelimit=7\n"
                 "  teams = yes\n"
                 "max-players = 9\r\n"
                 "bots = 4\n"
                 "timeout = 30\n"
                 "seed = 99\n"
                 "name = \"Vorlen #1\" # quoted, so the # stays\n"
                 "record = demos\n");
  TServerConfig c;
  std::string msg;
  ASSERT_EQ(ParseArgs({"--config", "server.conf"}, c, msg), -1) << msg;
  EXPECT_EQ(c.Port, 12000);
  EXPECT_EQ(c.MapFiles, (std::vector<std::string>{"a.map", "b.map"}));
  EXPECT_EQ(c.ScoreLimit, 7);
  EXPECT_TRUE(c.ForceTeams);
  EXPECT_EQ(c.MaxPlayers, 9);
  EXPECT_EQ(c.Bots, 4);
  EXPECT_EQ(c.TimeoutSeconds, 30);
  EXPECT_EQ(c.Seed, 99u);
  EXPECT_EQ(c.Name, "Vorlen #1");
  EXPECT_EQ(c.RecordDir, "demos");

  // Flags win over the file, before --config or after it.
  TServerConfig d;
  // The port flag stands before the config flag and bots after it. Were the file simply applied in
  // its turn, its 12000 would replace 13000. This call also covers the config flag joined to its
  // value by an equals sign.
  ASSERT_EQ(ParseArgs({"--port", "13000", "--config=server.conf", "--bots", "1", "--name", "Other"},
                      d, msg),
            -1)
      << msg;
  EXPECT_EQ(d.Port, 13000);
  EXPECT_EQ(d.Bots, 1);
  EXPECT_EQ(d.Name, "Other");
  EXPECT_EQ(d.ScoreLimit, 7);  // the file's, where no flag says otherwise

  WriteFileBytes("off.conf", "teams = off\n");
  TServerConfig e;
  ASSERT_EQ(ParseArgs({"--config", "off.conf", "--maps", "a.map"}, e, msg), -1) << msg;
  EXPECT_FALSE(e.ForceTeams);
}

TEST(ConfigFile, ABadLineStopsTheStartWithItsPlace) {
  ScratchDir scratch;
  WriteFileBytes("a.map", "");
  struct TCase {
    std::string Text, Message;
  } cases[] = {
      {"port = 1\nfrobnicate = 3\n", "bad.conf:2: unknown key 'frobnicate'"},
      {"# fine\n\nport = 70000\n", "bad.conf:3: port wants a number from 0 to 65535, not '70000'"},
      {"bots = many\n", "bad.conf:1: bots wants a number from 0 to 24, not 'many'"},
      {"teams = maybe\n", "bad.conf:1: teams wants yes or no, not 'maybe'"},
      {"port 10666\n", "bad.conf:1: expected key = value"},
      {"port = 1\nport = 2\n", "bad.conf:2: port is already set on line 1"},
      {"name = \"open\n", "bad.conf:1: the quoted value has no closing \""},
      {"name = " + std::string(33, 'n') + "\n",
       "bad.conf:1: name: a name of 1 to 32 bytes, not 33"},
      {"Port = 1\n", "bad.conf:1: 'Port' is no key"},
      {"replay = x.vrec\n", "bad.conf:1: unknown key 'replay'"},  // command line only
      {"config = other.conf\n", "bad.conf:1: unknown key 'config'"},
  };
  for (const TCase& k : cases) {
    WriteFileBytes("bad.conf", k.Text);
    TServerConfig c;
    std::string msg;
    EXPECT_EQ(ParseArgs({"--maps", "a.map", "--config", "bad.conf"}, c, msg), 2) << k.Text;
    // The whole message is compared, so a bad file gives exactly one line and nothing after it.
    EXPECT_EQ(msg, k.Message + "\n");
  }
  TServerConfig c;
  std::string msg;
  EXPECT_EQ(ParseArgs({"--config", "missing.conf"}, c, msg), 2);
  // Only the start is compared, which leaves the rest of the message free.
  EXPECT_EQ(msg.rfind("missing.conf: cannot read", 0), 0u) << msg;
}

// The example in the repository is a working file and names every key of the options
// table, so that the two cannot drift apart.
TEST(ConfigFile, TheExampleDocumentsEveryKey) {
  std::string example = ReadFileBytes(BuiltSourceDir() / "server" / "vorlen-server.conf");
  ASSERT_FALSE(example.empty());
  for (int i = 0; i < ServerOptionCount; ++i) {
    std::string key = ServerOptions[i].Name;
    bool commandLineOnly =
        key == "config" || key == "replay" || key == "query" || key == "list" ||
        key == "list-from" || key == "json" || key == "help";
    // The leading newline makes the key begin its line, so a mention inside a sentence does not
    // count. A commented-out setting does, if nothing stands between the # and the key.
    bool named = example.find("\n" + key + " = ") != std::string::npos ||
                 example.find("\n#" + key + " = ") != std::string::npos;
    // Exactly one of the two must hold: a file key missing from the example fails, and so does a
    // command-line-only key that appears in it.
    EXPECT_NE(named, commandLineOnly) << key;
  }
  ScratchDir scratch;
  WriteFileBytes("a.map", "");
  WriteFileBytes("example.conf", example);
  TServerConfig c;
  std::string msg;
  ASSERT_EQ(ParseArgs({"--config", "example.conf", "--maps", "a.map"}, c, msg), -1) << msg;
  EXPECT_EQ(c.Name, "Vorlen server");
  EXPECT_EQ(c.Port, 10666);
}

// What is no settings file stops the start at once with exit status 2: a folder, a FIFO
// (which would hang the start), a NUL byte (which would hide what follows it), a number
// that is not plain decimal.
TEST(ConfigFile, WhatIsNoSettingsFileIsRefused) {
  ScratchDir scratch;
  WriteFileBytes("a.map", "");
  std::filesystem::create_directory("folder.conf");
  ASSERT_EQ(mkfifo("fifo.conf", 0600), 0);
  // The s suffix keeps the bytes after the NUL; a plain literal would end there and the file would
  // hold no NUL at all.
  WriteFileBytes("nul.conf", "port = 21450\0junk\n"s);
  WriteFileBytes("late-nul.conf", "# fine\nbots = 1\nname = a\0b\n"s);
  // 2 << 20 is 2097152 bytes, twice the limit. The content is a single comment, so size is the
  // only ground for refusal.
  WriteFileBytes("huge.conf", std::string(2 << 20, '#'));
  struct TCase {
    std::string File, Message;
  } cases[] = {
      {"folder.conf", "folder.conf: a folder, not a settings file"},
      {"fifo.conf", "fifo.conf: not a regular file (a FIFO, device or socket)"},
      {"/dev/zero", "/dev/zero: not a regular file (a FIFO, device or socket)"},
      {"nul.conf", "nul.conf:1: a NUL byte"},
      {"late-nul.conf", "late-nul.conf:3: a NUL byte"},
      {"huge.conf", "huge.conf: 2097152 bytes; a settings file has at most 1048576"},
  };
  for (const TCase& k : cases) {
    TServerConfig c;
    std::string msg;
    EXPECT_EQ(ParseArgs({"--maps", "a.map", "--config", k.File}, c, msg), 2) << k.File;
    EXPECT_EQ(msg, k.Message + "\n");
  }
  for (const char* number : {"+21450", "0x10", "1e3", "21450 junk", "-1", "99999999999"}) {
    WriteFileBytes("number.conf", std::string("port = ") + number + "\n");
    TServerConfig c;
    std::string msg;
    EXPECT_EQ(ParseArgs({"--maps", "a.map", "--config", "number.conf"}, c, msg), 2) << number;
    // The same text must fail as a flag too, so both ways in keep one number rule.
    EXPECT_EQ(ParseArgs({"--maps", "a.map", "--port", number}, c, msg), 2) << number;
  }
  WriteFileBytes("octal.conf", "port = 010\n");
  TServerConfig c;
  std::string msg;
  ASSERT_EQ(ParseArgs({"--maps", "a.map", "--config", "octal.conf"}, c, msg), -1) << msg;
  // Read as octal, 010 would give 8.
  EXPECT_EQ(c.Port, 10);
}

// Settings that contradict each other are brought into agreement, each with a warning line.
TEST(ConfigFile, ContradictingSettingsAreClampedWithAWarning) {
  ScratchDir scratch;
  WriteFileBytes("a.map", "");
  WriteFileBytes("full.conf", "bots = 24\nmax-players = 1\n");
  struct TCase {
    std::vector<std::string> Args;
    std::string Warning;
    // The count expected after the clamp: 24 bots with one player slot become 1, while 8 with 8 is
    // no conflict and stays 8.
    int Bots;
  } cases[] = {
      {{"--config", "full.conf"}, "bots 24 is more than max-players 1: 1 bot(s)", 1},
      {{"--bots", "8", "--max-players", "8"}, "", 8},
      {{"--replay", "x.vrec", "--bots", "3"}, "a replay has no bots: bots is not used", 0},
      {{"--json", "--bots", "2"}, "json works with query and list only", 2},
      {{"--replay", "x.vrec", "--max-players", "5"},
       "a replay seats its watchers in every slot the recording leaves free: max-players is not "
       "used",
       0},
      {{"--query", "127.0.0.1:1", "--record", "rec"},
       "query asks another server and stops: replay and record are not used",
       0},
  };
  for (const TCase& k : cases) {
    std::vector<std::string> args = k.Args;
    args.insert(args.end(), {"--maps", "a.map"});
    TServerConfig c;
    std::string msg;
    ASSERT_EQ(ParseArgs(args, c, msg), -1) << msg;
    // A case without a warning must leave the message empty.
    EXPECT_EQ(msg, k.Warning.empty() ? "" : "vorlen-server: warning: " + k.Warning + "\n");
    EXPECT_EQ(c.Bots, k.Bots);
  }
}

}  // namespace

// The master's options: one table for the command line, the settings file and --help.
#include <gtest/gtest.h>

#include <fstream>

#include "settings.h"
#include "support/scratch.h"

namespace {

// Feeds argument lists and small settings files through the master's own parser and compares the
// resulting TMasterConfig, or the message of a refusal. Parse supplies the program name and a
// writable argv, so each test states just its options. The tests that walk MasterOptions reach the
// config's fields through the table's member pointers, which brings a newly added option under the
// same checks without new test code.
bool Parse(std::vector<std::string> args, TMasterConfig& config, std::string& message) {
  args.insert(args.begin(), "vorlen-master");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int exitCode = -1;
  return ParseMasterArgs(int(argv.size()), argv.data(), config, message, exitCode);
}

// The defaults the help text shows are the ones the program starts with.
TEST(MasterSettings, TheTableDefaultsAreTheRecordDefaults) {
  TMasterConfig fresh, fromTable;
  for (int i = 0; i < MasterOptionCount; ++i) {
    const TMasterOption& o = MasterOptions[i];
    // An option with an empty default has no value to set and compare.
    if (!o.Default[0]) continue;
    EXPECT_EQ(SetMasterOption(fromTable, o.Name, o.Default), "") << o.Name;
    if (o.Number) {
      EXPECT_EQ(fresh.*(o.Number), fromTable.*(o.Number)) << o.Name;
    }
    if (o.Text) {
      EXPECT_EQ(fresh.*(o.Text), fromTable.*(o.Text)) << o.Name;
    }
  }
  std::string help = MasterHelpText();
  // The spaces around the name keep a longer option that starts with the same letters from passing
  // for it.
  for (int i = 0; i < MasterOptionCount; ++i)
    EXPECT_NE(help.find(std::string("  --") + MasterOptions[i].Name + " "), std::string::npos)
        << MasterOptions[i].Name;
}

TEST(MasterSettings, TheCommandLineOverridesTheFile) {
  ScratchDir dir;
  // The temporary stream closes at the end of the statement, so the file is complete before Parse
  // reads it.
  std::ofstream("master.conf") << "# a comment\nport = 2000\nexpiry = 30\nquiet = yes\n"
                                  "address = 127.0.0.1\n";
  TMasterConfig c;
  std::string message;
  // Covers both spellings, --port=3000 and --max-servers 5. The port is in the file as 2000 and
  // must end as 3000, while expiry, given only there, stays 30.
  ASSERT_TRUE(Parse({"--config", "master.conf", "--port=3000", "--max-servers", "5"}, c, message))
      << message;
  EXPECT_EQ(c.Port, 3000);
  EXPECT_EQ(c.ExpirySeconds, 30);
  EXPECT_EQ(c.MaxServers, 5);
  EXPECT_EQ(c.Quiet, 1);
  EXPECT_EQ(c.Address, "127.0.0.1");
  // Set by neither source, so the built-in default remains.
  EXPECT_EQ(c.PerAddressRate, 2);
}

TEST(MasterSettings, BadValuesStopTheStartWithTheirReason) {
  ScratchDir dir;
  std::ofstream("bad-key.conf") << "port = 1\nconfig = other.conf\n";
  std::ofstream("bad-value.conf") << "\nexpiry = 0\n";
  struct {
    std::vector<std::string> Args;
    const char* Says;
  } cases[] = {
      {{"--port", "65536"}, "--port wants a number from 0 to 65535"},
      {{"--expiry", "ten"}, "--expiry wants a number"},
      // Plain decimal digits only, as the game server's settings.
      {{"--port", " 80"}, "--port wants a number"},
      {{"--expiry", "+30"}, "--expiry wants a number"},
      {{"--address", "example.org"}, "IPv4 address"},
      {{"--max-servers"}, "needs a value"},
      {{"--nonsense"}, "unknown option --nonsense"},
      {{"--config", "bad-key.conf"}, "bad-key.conf:2: unknown key 'config'"},
      {{"--config", "bad-value.conf"}, "bad-value.conf:2: expiry wants a number from 1"},
      {{"--config", "missing.conf"}, "missing.conf: cannot read"},
  };
  for (const auto& c : cases) {
    TMasterConfig config;
    std::string message;
    EXPECT_FALSE(Parse(c.Args, config, message)) << c.Says;
    EXPECT_NE(message.find(c.Says), std::string::npos) << message;
  }
}

// The shipped settings file sets every key to its default.
TEST(MasterSettings, TheShippedFileIsTheDefaults) {
  std::string path = (BuiltSourceDir() / "master" / "vorlen-master.conf").string();
  TMasterConfig c;
  std::string message;
  ASSERT_TRUE(Parse({"--config", path}, c, message)) << message;
  TMasterConfig fresh;
  for (int i = 0; i < MasterOptionCount; ++i) {
    const TMasterOption& o = MasterOptions[i];
    if (o.Number) {
      EXPECT_EQ(c.*(o.Number), fresh.*(o.Number)) << o.Name;
    }
    // Options for the command line alone have no key in the file, so their text is not compared.
    if (o.Text && !o.CommandLineOnly) {
      EXPECT_EQ(c.*(o.Text), fresh.*(o.Text)) << o.Name;
    }
  }
  // Loading cannot reveal a key the file leaves out, since its field would hold the default
  // anyway. So the text is searched as well, with the key at the start of a line: "# port = 1"
  // would not count.
  std::string text = ReadFileBytes(path);
  for (int i = 0; i < MasterOptionCount; ++i)
    if (!MasterOptions[i].CommandLineOnly) {
      EXPECT_NE(text.find(std::string("\n") + MasterOptions[i].Name + " = "), std::string::npos)
          << MasterOptions[i].Name;
    }
}

}  // namespace

// The server's configuration file: lines "key = value", where the keys are the long option
// names without their dashes (port = 10666, teams = yes). A # starts a comment, except
// inside a value in double quotes (name = "Vorlen #1"); blank lines are skipped. Only the
// file's form is here: settings.h reads it into the options.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct TConfigEntry {
  std::string Key, Value;
  int Line;  // 1-based
};

// Splits the text into entries; false with "FILE:LINE: why" in error for a line that is no
// "key = value" or a key given twice. path only names the file in messages.
bool ParseConfigText(const std::string& text, const std::string& path,
                     std::vector<TConfigEntry>& entries, std::string& error);
bool ReadConfigFile(const std::string& path, std::vector<TConfigEntry>& entries,
                    std::string& error);

// Hands each entry to apply, which returns false with its reason for an unknown key or a
// bad value; that reason comes back as "FILE:LINE: reason".
using TApplySetting =
    std::function<bool(const std::string& key, const std::string& value, std::string& why)>;
bool ApplyConfigEntries(const std::vector<TConfigEntry>& entries, const std::string& path,
                        const TApplySetting& apply, std::string& error);

// A switch's value in the file, yes/true/on/1 or no/false/off/0, as the "1" or "0" that the
// command line's form takes; false with the reason for any other.
bool SwitchValue(const std::string& key, const std::string& value, std::string& text,
                 std::string& why);

// A number of a setting: plain decimal digits, at most ten of them, from min to max; strtol
// alone would take " 7", "+7" and whatever follows a NUL.
bool PlainNumber(const std::string& text, long min, long max, long& n);

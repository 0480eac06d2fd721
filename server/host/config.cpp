/*
 * Turns a settings file into entries of key, value and line number, then hands them one by one to
 * a callback that knows the settings. ReadConfigFile checks the file's kind and size, loads it and
 * passes the text to ParseConfigText; ApplyConfigEntries takes the resulting list as a separate
 * step. Reading, parsing and applying each stop at the first problem and describe it in error.
 * SwitchValue and PlainNumber stand apart from that path and check single values.
 */
#include "host/config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

namespace {

constexpr long MaxConfigBytes = 1 << 20;

// The carriage return is in the set because getline splits at the newline alone, so a file with
// CRLF line ends would otherwise keep one at the end of its values.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

bool ValidKey(const std::string& key) {
  if (key.empty()) return false;
  for (char c : key)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return true;
}

}  // namespace

// On false, entries still holds the lines before the bad one, so a caller must go by the result
// and not by the list.
bool ParseConfigText(const std::string& text, const std::string& path,
                     std::vector<TConfigEntry>& entries, std::string& error) {
  entries.clear();
  std::stringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    auto fail = [&](const std::string& why) {
      error = path + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    size_t eq = line.find('=');
    size_t hash = line.find('#');
    // A # before the first = comments out the rest, = included: "port # = 1" shrinks to "port "
    // and fails as no pair. A # after the = is left for the value's own rules, since it may stand
    // in quotes.
    if (hash != std::string::npos && (eq == std::string::npos || hash < eq)) {
      line.resize(hash);
      eq = std::string::npos;
    }
    if (Trim(line).empty()) continue;
    if (eq == std::string::npos) return fail("expected key = value");
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (!value.empty() && value[0] == '"') {
      // There is no escape: the next quote ends the value. For "Vorlen #1" it is found at index
      // 10, and the 9 bytes between the quotes are kept, spaces included.
      size_t close = value.find('"', 1);
      if (close == std::string::npos) return fail("the quoted value has no closing \"");
      std::string rest = Trim(value.substr(close + 1));
      if (!rest.empty() && rest[0] != '#') return fail("text after the quoted value");
      value = value.substr(1, close - 1);
    } else if (size_t h = value.find('#'); h != std::string::npos) {
      value = Trim(value.substr(0, h));
    }
    if (!ValidKey(key)) return fail("'" + key + "' is no key");
    for (const TConfigEntry& e : entries)
      if (e.Key == key) return fail(key + " is already set on line " + std::to_string(e.Line));
    entries.push_back(TConfigEntry{key, value, number});
  }
  return true;
}

bool ReadConfigFile(const std::string& path, std::vector<TConfigEntry>& entries,
                    std::string& error) {
  // Without O_NONBLOCK the open of a FIFO would wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": cannot read: " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string text;
  // Asks the open descriptor, not the path, so the file checked is the one read even if the path
  // is replaced meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + (S_ISDIR(st.st_mode) ? ": a folder, not a settings file"
                                        : ": not a regular file (a FIFO, device or socket)");
  } else if (st.st_size > MaxConfigBytes) {
    error = path + ": " + std::to_string(st.st_size) + " bytes; a settings file has at most " +
            std::to_string(MaxConfigBytes);
  } else {
    text.resize(size_t(st.st_size));
    size_t got = 0;
    for (ssize_t n; got < text.size() && (n = read(fd, &text[got], text.size() - got)) != 0;) {
      if (n < 0) {
        error = path + ": cannot read: " + std::strerror(errno);
        break;
      }
      got += size_t(n);
    }
    // A file that shrank after fstat ends the loop early; its unread tail would otherwise stay as
    // NUL bytes and be refused below.
    text.resize(got);
  }
  close(fd);
  // error doubles as the failure flag here, so it must be empty when the caller passes it in.
  if (!error.empty()) return false;
  // A NUL would end the value where the C library looks and hide what follows it.
  if (size_t nul = text.find('\0'); nul != std::string::npos) {
    error = path + ":" +
            std::to_string(1 + std::count(text.begin(), text.begin() + long(nul), '\n')) +
            ": a NUL byte";
    return false;
  }
  return ParseConfigText(text, path, entries, error);
}

// Entries go out in file order, and those accepted before a refusal stay applied.
bool ApplyConfigEntries(const std::vector<TConfigEntry>& entries, const std::string& path,
                        const TApplySetting& apply, std::string& error) {
  for (const TConfigEntry& e : entries) {
    std::string why;
    if (!apply(e.Key, e.Value, why)) {
      error = path + ":" + std::to_string(e.Line) + ": " + why;
      return false;
    }
  }
  return true;
}

bool SwitchValue(const std::string& key, const std::string& value, std::string& text,
                 std::string& why) {
  if (value == "yes" || value == "true" || value == "on" || value == "1") {
    text.assign(1, '1');
  } else if (value == "no" || value == "false" || value == "off" || value == "0") {
    text.assign(1, '0');
  } else {
    why = key + " wants yes or no, not '" + value + "'";
    return false;
  }
  return true;
}

// A false result can leave part of the number in n: "12x" leaves 12.
bool PlainNumber(const std::string& text, long min, long max, long& n) {
  n = 0;
  bool digits = !text.empty() && text.size() <= 10;
  for (char c : text) {
    digits = digits && c >= '0' && c <= '9';
    if (digits) n = n * 10 + (c - '0');
  }
  return digits && n >= min && n <= max;
}

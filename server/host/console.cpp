// The operator's console on standard input: one command a line, each answered in a line or
// a few on standard output.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/slots.h"
#include "game/bots.h"
#include "game/maps.h"
#include "game/match.h"
#include "host/config.h"
#include "host/hosting.h"
#include "net/events.h"
#include "wire/wire.h"

namespace {

constexpr uint32_t KickRefusalTicks = 60 * 1000 / TickMs;
constexpr int MaxRefusals = 64;
// The longest command line; a longer one is refused whole, never cut into commands.
constexpr size_t MaxLineBytes = 4096;
constexpr size_t MaxSayBytes = 80;  // as a player's chat line

// The port is not kept, so a refusal covers every client behind the address. An entry that has run
// out stays in the table, without effect, until it is overwritten or the table is reset.
struct TRefusal {
  uint32_t Address;  // network order
  uint32_t Until;    // TickCount
};
TRefusal Refusals[MaxRefusals];
int RefusalCount = 0;
std::string Partial;    // standard input up to its next newline
bool Overlong = false;  // the line being read has passed MaxLineBytes: it is dropped

// Written by hand apart from the tests in ConsoleCommand: a command added there needs its line
// here too.
const char* const HelpText =
    "status           the map, the time played and every slot\n"
    "say TEXT         a chat line from the server (\"Server: TEXT\")\n"
    "kick SLOT        drop a player; its address is refused for 60 s\n"
    "map NAME         play that map of the rotation now; map next: the next one\n"
    "bots N           keep N bots in the game\n"
    "pause            during a replay: stop or go on\n"
    "seek SECONDS     during a replay: go to that time from its start\n"
    "speed FACTOR     during a replay: play faster or slower (0.1 to 16)\n"
    "help             this text\n"
    "quit             stop the server; clients are told to reconnect\n";

// The cast matters for bytes above 127, as in UTF-8 names: a negative char is no valid argument to
// tolower.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(uint8_t(c)));
  return s;
}

std::string Address(const sockaddr_in& peer) {
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, buf, sizeof buf);
  return std::string(buf) + ":" + std::to_string(ntohs(peer.sin_port));
}

// Widened to 64 bits before multiplying, so a long game does not wrap. Minutes are not folded into
// hours: 3700 s reads 61:40.
std::string Clock(uint32_t ticks) {
  unsigned s = unsigned(uint64_t(ticks) * TickMs / 1000);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u:%02u", s / 60, s % 60);
  return buf;
}

// Digits with at most one point among them ("1.5", "16", ".25"); strtod alone would take
// "0x10", "1e3", "inf" and leading spaces too.
bool ParseDecimal(const std::string& text, double& v) {
  size_t digits = 0, points = 0;
  for (char c : text) {
    digits += c >= '0' && c <= '9';
    points += c == '.';
  }
  // The sum refuses every other byte, a sign included: "-1" has one digit and no point but a size
  // of 2.
  if (digits == 0 || points > 1 || digits + points != text.size() || text.size() > 32) return false;
  v = std::strtod(text.c_str(), nullptr);
  return true;
}

// What a chat line from the server may be: a player's chat box takes 80 bytes and types no
// control bytes, which every client's log would show as garbage and a terminal would obey.
std::string SayProblem(const std::string& text) {
  if (text.size() > MaxSayBytes)
    return "say takes at most " + std::to_string(MaxSayBytes) + " bytes, not " +
           std::to_string(text.size()) + "\n";
  // Without the cast, the bytes of UTF-8 letters would be negative where char is signed, and so be
  // refused as below 32.
  for (char c : text)
    if (uint8_t(c) < 32 || uint8_t(c) == 127) return "say takes no control bytes\n";
  return "";
}

std::string Status() {
  TStatus st = CurrentStatus();
  std::string out(1, '"');
  out += Printable(Config.Name) + "\", map " + Printable(st.Map);
  if (Replaying())
    out += " (replay, " + ReplayPosition() + ")";
  else
    out += ", " + Clock(MapTicks()) + " played" + (Intermission ? ", intermission" : "");
  out += ", score limit " + std::to_string(st.ScoreLimit) + (st.TeamGame ? ", teams" : "") + "\n";
  if (!RecordingPath().empty()) out += "recording into " + RecordingPath() + "\n";
  if (st.List.empty()) return out + "no players\n";
  out += "slot name                             team frags  ping state      address\n";
  for (const TStatusPlayer& p : st.List) {
    const TSlot& s = Slots[p.Slot];
    // During a replay, a slot that the replay does not use is a live one, so its row shows a bot
    // or a real address instead of "recorded".
    bool watcher = Replaying() && !ReplayUsesSlot(p.Slot);
    std::string where = Replaying() && !watcher ? "recorded" : s.Bot ? "bot" : Address(s.Peer);
    const char* state = p.State == 1 ? "spectator" : p.State == 2 ? "dead" : "alive";
    char line[160];
    // A Ping of 0 prints as 0; otherwise one is taken off and the rest counts 33 ms each, so 4
    // prints as 99.
    std::snprintf(line, sizeof line, "%4d %-32s %4d %5d %5d %-10s %s\n", p.Slot,
                  Printable(p.Name).c_str(), p.Team, p.Frags, (p.Ping ? p.Ping - 1 : 0) * 33, state,
                  where.c_str());
    out += line;
  }
  return out;
}

// Drops a live player or a bot. The refusal is noted before the player is removed, and both the
// name and the address are copied out of the slot first, because the reply and the log need them
// afterwards.
std::string Kick(const std::string& arg) {
  long slot = 0;
  if (!PlainNumber(arg, 1, MaxSlots, slot)) return "kick wants a slot from 1 to 24\n";
  TSlot& s = Slots[slot];
  if (!s.Used || ReplayUsesSlot(int(slot))) return "slot " + arg + " holds nobody to kick\n";
  std::string who = Printable(s.Name);
  if (!s.Bot) {
    uint32_t address = s.Peer.sin_addr.s_addr;
    int at = 0;
    while (at < RefusalCount && Refusals[at].Address != address) ++at;
    // An address already in the table keeps its entry and just gets a new end time. For a new one,
    // at equals the old count: with 3 entries it is 3, the count becomes 4 and the entry goes in
    // at index 3.
    if (at == RefusalCount) {
      // A full table gives way to the refusal that ends first.
      if (RefusalCount < MaxRefusals)
        ++RefusalCount;
      else
        at = int(std::min_element(
                     Refusals, Refusals + MaxRefusals,
                     [](const TRefusal& a, const TRefusal& b) { return a.Until < b.Until; }) -
                 Refusals);
    }
    Refusals[at] = TRefusal{address, TickCount + KickRefusalTicks};
  }
  std::string where = s.Bot ? std::string("bot") : Address(s.Peer);
  RemoveFromGame(int(slot));
  ServerLog(who + " kicked");
  return "kicked " + who + " (" + where + ")" + (where == "bot" ? "" : ", refused for 60 s") + "\n";
}

std::string ChangeMap(const std::string& arg) {
  if (Replaying()) return "no map change during a replay\n";
  if (arg.empty()) return "map wants a map name, or next\n";
  int index = -1;
  // Tested before the names, so a map that is itself called "next" cannot be chosen by name. The
  // remainder leads from the last map back to the first: with 5 maps, index 4 gives 0.
  if (Lower(arg) == "next") {
    index = (MapIndex + 1) % int(Rotation.size());
  } else {
    for (size_t i = 0; i < Rotation.size() && index < 0; ++i)
      if (Lower(Rotation[i].Name) == Lower(arg)) index = int(i);
  }
  if (index < 0) {
    std::string names;
    for (const TMapFile& m : Rotation) names += (names.empty() ? "" : ", ") + m.Name;
    return "no map " + arg + " in the rotation (" + names + ")\n";
  }
  // StartMap lays out Rotation[MapIndex], so the index has to be set before it. Naming the map in
  // play starts it afresh.
  MapIndex = index;
  StartMap();
  BotsReset();
  OnMapStarted();
  return "map " + Rotation[MapIndex].Name + "\n";
}

// Brings the number of bots to the one asked for. Surplus bots are removed here, since KeepBots
// only adds.
std::string SetBots(const std::string& arg) {
  if (Replaying()) return "no bots during a replay\n";
  long want = 0;
  if (!PlainNumber(arg, 0, MaxSlots, want)) return "bots wants a number from 0 to 24\n";
  int have = 0;
  for (int i = 1; i <= MaxSlots; ++i) have += Slots[i].Used && Slots[i].Bot;
  // Goes down from the highest slot and passes over humans: with bots in 2, 5 and 9 and one
  // wanted, 9 and 5 leave and 2 stays.
  for (int i = MaxSlots; i >= 1 && have > want; --i)
    if (Slots[i].Used && Slots[i].Bot) {
      RemoveFromGame(i);
      --have;
    }
  // New bots join on the smaller side and announce themselves, as at the start of a map.
  Config.Bots = int(want);
  KeepBots();
  // Counted again because KeepBots stops when there is no room, so the reply must give what was
  // reached, not what was asked.
  have = 0;
  for (int i = 1; i <= MaxSlots; ++i) have += Slots[i].Used && Slots[i].Bot;
  BotsReset();
  ServerLog(std::to_string(have) + " bot(s)");
  return std::to_string(have) + " bot(s)" + (have < want ? ", the server is full" : "") + "\n";
}

}  // namespace

void HostingReset() {
  RecorderStop();
  ReplayStop();
  StatusReset();
  // Setting the count to 0 empties the table, as every search of it stops there; the old entries
  // need no clearing.
  RefusalCount = 0;
  Partial.clear();
  Overlong = false;
}

bool RefusedAddress(const sockaddr_in& peer) {
  // The signed difference keeps the test right when TickCount wraps: with Until at 5 and TickCount
  // at 4294967295 it is 6, still refused. Once the two are equal the refusal is over.
  for (int i = 0; i < RefusalCount; ++i)
    if (Refusals[i].Address == peer.sin_addr.s_addr && int32_t(Refusals[i].Until - TickCount) > 0)
      return true;
  return false;
}

// Runs one line and returns the text to print, empty for a blank line. quit is only ever set to
// true here, so the caller must start it at false. The command's case is ignored, the argument's
// is kept: "  Say  Hi there " becomes "say" and "Hi there".
std::string ConsoleCommand(const std::string& input, bool& quit) {
  std::string line = input;
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
  size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  line = line.substr(start);
  size_t space = line.find(' ');
  std::string command = Lower(line.substr(0, space));
  // The search for the argument's start cannot fail: trailing spaces are already gone, so
  // something else follows the first space.
  std::string arg =
      space == std::string::npos ? "" : line.substr(line.find_first_not_of(' ', space));
  if (command == "help") return HelpText;
  if (command == "status") return Status();
  if (command == "quit") {
    quit = true;
    return "stopping\n";
  }
  if (command == "say") {
    if (arg.empty()) return "say wants a text\n";
    if (std::string problem = SayProblem(arg); !problem.empty()) return problem;
    int missed = SayFromServer(arg);
    return "Server: " + Printable(arg) + "\n" +
           (missed ? "(not shown to " + std::to_string(missed) + " client(s): every slot taken)\n"
                   : "");
  }
  if (command == "kick") return Kick(arg);
  if (command == "map") return ChangeMap(arg);
  if (command == "bots") return SetBots(arg);
  if (command == "pause" || command == "seek" || command == "speed") {
    if (!Replaying()) return command + " works during a replay only\n";
    if (command == "pause") return ReplayPause() + "\n";
    double v = 0;
    if (!ParseDecimal(arg, v)) return command + " wants a number\n";
    return (command == "seek" ? ReplaySeek(v) : ReplaySpeed(v)) + "\n";
  }
  return "unknown command " + Printable(command) + " (help lists them)\n";
}

// Takes input in pieces of whatever size: after "sta" and then "tus\nqu", status runs and "qu"
// waits in Partial for its newline. Returns true once a quit has run; the lines behind it in the
// same piece are not run.
bool ConsoleFeed(const std::string& bytes) {
  bool quit = false;
  size_t at = 0;
  while (!quit && at < bytes.size()) {
    size_t nl = bytes.find('\n', at);
    size_t end = nl == std::string::npos ? bytes.size() : nl;
    // While a line is being dropped nothing is added, so Partial stays empty however long the line
    // goes on.
    if (!Overlong) Partial.append(bytes, at, end - at);
    if (Partial.size() > MaxLineBytes) {
      // Nothing of it is kept: its tail must not run as a command of its own.
      Overlong = true;
      Partial.clear();
    }
    if (nl == std::string::npos) break;
    at = nl + 1;
    // The refusal is printed when the newline comes, so once for each such line, and reading
    // resumes with the next one.
    if (Overlong) {
      std::fputs(
          ("console line of more than " + std::to_string(MaxLineBytes) + " bytes refused whole\n")
              .c_str(),
          stdout);
      Overlong = false;
      continue;
    }
    std::string line;
    // The swap takes the finished line and leaves Partial empty for the next.
    line.swap(Partial);
    std::fputs(ConsoleCommand(line, quit).c_str(), stdout);
  }
  // When standard output is a pipe or a file it is fully buffered, and the answers would otherwise
  // wait there unseen.
  std::fflush(stdout);
  return quit;
}

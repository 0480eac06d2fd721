// Allowances per address and per player, and the counted refusals (see guard.h).
#include "wire/guard.h"

#include <arpa/inet.h>
#include <sys/random.h>

#include <ctime>
#include <string>

#include "base/slots.h"

namespace {

// An address that holds no slot may be answered four times at once and then once a second:
// a household behind one router connects together, a flood gets next to nothing.
constexpr int AnswerBurst = 4;
constexpr uint32_t AnswerRefillTicks = 33;
constexpr size_t AllowancePlacesInAll = 8192;
constexpr size_t AllowancePlaces = 16;  // looked at from an address's hash on
constexpr int ChatBurst = 4;
constexpr uint32_t ChatRefillTicks = 8;
// Refusals and dropped chat are written once two seconds have passed without more, or every
// five seconds while they go on, per address or player: a client retries its connect once a
// second, so a shorter quiet would write each retry of a refused client on a line of its own.
constexpr uint32_t QuietTicks = 67;
constexpr uint32_t LogEveryTicks = 167;
constexpr int AddressRecords = 64;

struct TAddressRecord {
  bool Used;
  uint32_t Addr;  // network order
  uint32_t LastSeen;
  int Refused[RefusalKinds];
  uint32_t RefusedAt;  // tick count of the latest refusal
  uint32_t LoggedAt;   // of the latest line about this address, or of the record's start
};

TAddressRecord Addresses[AddressRecords];

// Answers to connects, and to strangers' other datagrams, per address. Each address has a
// place of its own near its keyed hash, so that a flood from other addresses never spends a
// real client's answers; a place whose allowance has refilled is as good as new and is
// taken by the next address that needs one. Only when every place near the hash is busy
// (a flood from thousands of addresses at once) does an address share one.
struct TAllowance {
  bool Used;
  uint32_t Addr;  // network order
  int Tokens, Reminders;
  uint32_t FilledAt, RemindedAt;
};
TAllowance Allowances[AllowancePlacesInAll];
uint64_t AllowanceKey = 0;

// What Refill would make of both allowances now: the whole burst again.
bool Refilled(const TAllowance& a) {
  return int64_t(a.Tokens) + (TickCount - a.FilledAt) / AnswerRefillTicks >= AnswerBurst &&
         int64_t(a.Reminders) + (TickCount - a.RemindedAt) / AnswerRefillTicks >= AnswerBurst;
}

TAllowance& AllowanceOf(uint32_t addr) {
  uint64_t h = (uint64_t(addr) ^ AllowanceKey) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  const size_t home = (h >> 40) % AllowancePlacesInAll;
  TAllowance* free = nullptr;
  for (size_t i = 0; i < AllowancePlaces; ++i) {
    TAllowance& a = Allowances[(home + i) % AllowancePlacesInAll];
    if (a.Used && a.Addr == addr) return a;
    if (free == nullptr && (!a.Used || Refilled(a))) free = &a;
  }
  if (free == nullptr) return Allowances[home];
  *free = TAllowance{true, addr, AnswerBurst, AnswerBurst, TickCount, TickCount};
  return *free;
}
// Refusals of addresses that lost their record to newer ones, before they were written.
int OtherRefused = 0;
int OtherAddresses = 0;
uint32_t OtherLoggedAt = 0;

void Refill(int& tokens, uint32_t& filledAt, int burst, uint32_t every) {
  uint32_t steps = (TickCount - filledAt) / every;
  if (steps == 0) return;
  if (tokens + int64_t(steps) >= burst) {
    tokens = burst;
    filledAt = TickCount;
  } else {
    tokens += int(steps);
    filledAt += steps * every;
  }
}

int RefusedTotal(const TAddressRecord& r) {
  int n = 0;
  for (int k = 0; k < RefusalKinds; ++k) n += r.Refused[k];
  return n;
}

std::string AddressText(uint32_t addr) {
  in_addr a{};
  a.s_addr = addr;
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, buf, sizeof buf);
  return buf;
}

void WriteRefusals(TAddressRecord& r) {
  static const char* const Why[RefusalKinds] = {
      "not answered",       "another protocol version", "server full",
      "too many from this address", "kicked a moment ago", "never proved its address",
      "left a moment ago"};
  int total = RefusedTotal(r);
  if (total == 0) return;
  std::string line = AddressText(r.Addr) + ": " + std::to_string(total) + " connect attempt" +
                     (total == 1 ? "" : "s") + " refused (";
  const char* sep = "";
  for (int k = 0; k < RefusalKinds; ++k) {
    if (r.Refused[k] == 0) continue;
    line += sep + std::string(Why[k]) + " " + std::to_string(r.Refused[k]);
    sep = ", ";
    r.Refused[k] = 0;
  }
  ServerLog(line + ")");
  r.LoggedAt = TickCount;
}

TAddressRecord& Record(uint32_t addr) {
  int free = -1, oldest = 0;
  for (int i = 0; i < AddressRecords; ++i) {
    TAddressRecord& r = Addresses[i];
    if (r.Used && r.Addr == addr) {
      r.LastSeen = TickCount;
      return r;
    }
    if (!r.Used) {
      if (free < 0) free = i;
    } else if (r.LastSeen < Addresses[oldest].LastSeen) {
      oldest = i;
    }
  }
  TAddressRecord& r = Addresses[free >= 0 ? free : oldest];
  if (r.Used && RefusedTotal(r) > 0) {
    OtherRefused += RefusedTotal(r);
    ++OtherAddresses;
  }
  r = TAddressRecord{};
  r.Used = true;
  r.Addr = addr;
  r.LastSeen = TickCount;
  r.LoggedAt = TickCount;
  return r;
}

void WriteChatDrops(TSlot& s) {
  ServerLog(Printable(s.Name) + ": " + std::to_string(s.Chat.Dropped) + " chat line" +
            (s.Chat.Dropped == 1 ? "" : "s") + " dropped (more than " + std::to_string(ChatBurst) +
            " a second)");
  s.Chat.Dropped = 0;
  s.Chat.LoggedAt = TickCount;
}

bool LogDue(uint32_t latest, uint32_t logged) {
  return TickCount - latest >= QuietTicks || TickCount - logged >= LogEveryTicks;
}

}  // namespace

bool MayAnswer(const sockaddr_in& peer) {
  TAllowance& a = AllowanceOf(peer.sin_addr.s_addr);
  Refill(a.Tokens, a.FilledAt, AnswerBurst, AnswerRefillTicks);
  if (a.Tokens == 0) return false;
  --a.Tokens;
  return true;
}

bool MayRemind(const sockaddr_in& peer) {
  TAllowance& a = AllowanceOf(peer.sin_addr.s_addr);
  Refill(a.Reminders, a.RemindedAt, AnswerBurst, AnswerRefillTicks);
  if (a.Reminders == 0) return false;
  --a.Reminders;
  return true;
}

void CountRefusal(const sockaddr_in& peer, TRefusal why) {
  TAddressRecord& r = Record(peer.sin_addr.s_addr);
  ++r.Refused[why];
  r.RefusedAt = TickCount;
}

bool MayChat(int slot) {
  TChatBudget& c = Slots[slot].Chat;
  if (!c.Started) {
    c.Started = true;
    c.Tokens = ChatBurst;
    c.FilledAt = TickCount;
    c.LoggedAt = TickCount;
  }
  Refill(c.Tokens, c.FilledAt, ChatBurst, ChatRefillTicks);
  if (c.Tokens > 0) {
    --c.Tokens;
    return true;
  }
  ++c.Dropped;
  c.DroppedAt = TickCount;
  return false;
}

void GuardTick() {
  for (TAddressRecord& r : Addresses)
    if (r.Used && RefusedTotal(r) > 0 && LogDue(r.RefusedAt, r.LoggedAt)) WriteRefusals(r);
  if (OtherRefused > 0 && TickCount - OtherLoggedAt >= LogEveryTicks) {
    ServerLog(std::to_string(OtherRefused) + " connect attempts refused from " +
              std::to_string(OtherAddresses) + " other addresses");
    OtherRefused = OtherAddresses = 0;
    OtherLoggedAt = TickCount;
  }
  for (int i = 1; i <= MaxSlots; ++i) {
    TSlot& s = Slots[i];
    if (s.Used && !s.Bot && s.Chat.Dropped > 0 && LogDue(s.Chat.DroppedAt, s.Chat.LoggedAt))
      WriteChatDrops(s);
  }
}

void GuardReset() {
  for (TAddressRecord& r : Addresses) r = TAddressRecord{};
  for (TAllowance& a : Allowances) a = TAllowance{};
  if (getrandom(&AllowanceKey, sizeof AllowanceKey, 0) != sizeof AllowanceKey)
    AllowanceKey = uint64_t(std::time(nullptr)) * 0x2545F4914F6CDD1Dull;
  OtherRefused = OtherAddresses = 0;
  OtherLoggedAt = 0;
}

// The server table, the checks and their datagrams, the limits, and servers.json.
#include "registry.h"

#include <arpa/inet.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct TEntry {
  TStatus Status;
  int64_t LastAnswer = 0;     // seconds since the epoch
  uint64_t LastAnswerMs = 0;  // steady time, for the expiry and the age
};

struct TCheck {
  uint8_t Challenge[4];
  uint64_t StartMs = 0;
  bool Retried = false;
  bool NewEntry = false;  // counted against the limits while it runs
  std::vector<void*> Waiters;
};

// Tokens of registrations for one source address, refilled at the rate a second.
struct TBucket {
  double Tokens = 0;
  uint64_t Ms = 0;
};

// A waiter beyond these on one check is refused: a check's answer does not need more.
constexpr size_t MaxWaiters = 8;
// What is kept of an answer: the game's names are at most 32 bytes and its servers have
// 24 slots, but an answer's strings may be 255 bytes and its list as long as the datagram,
// which would make one entry of servers.json 30 times the size of a real one.
constexpr size_t MaxTextBytes = 32, MaxPlayersListed = 32;

TMasterConfig Config;
TCheckDone Done = nullptr;
int Socket = -1;
std::unordered_map<uint64_t, TEntry> Entries;  // key: address << 16 | port
std::unordered_map<uint64_t, TCheck> Checks;
std::unordered_map<uint32_t, int> ServersOf;  // listed plus new ones being checked
std::unordered_map<uint32_t, TBucket> Buckets;
int NewChecks = 0;  // checks of servers not listed yet
bool Dirty = true;
uint64_t DocumentSecond = ~uint64_t(0);
uint64_t DocumentMs = 0;  // steady time of the last rebuild
uint64_t LastSweepMs = 0;
TListDocument Document;

uint64_t Key(uint32_t address, uint16_t port) {
  return uint64_t(address) << 16 | port;
}
uint32_t AddressOf(uint64_t key) {
  return uint32_t(key >> 16);
}
uint16_t PortOf(uint64_t key) {
  return uint16_t(key & 0xffff);
}

std::string AddressText(uint64_t key) {
  in_addr a{AddressOf(key)};
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, dotted, sizeof dotted);
  return std::string(dotted) + ":" + std::to_string(PortOf(key));
}

std::string Printable(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (uint8_t(c) < 32 || uint8_t(c) >= 127) c = '?';
  return out;
}

void Log(const std::string& line) {
  if (Config.Quiet) return;
  char stamp[32];
  std::time_t t = std::time(nullptr);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&t));
  std::printf("%s %s\n", stamp, line.c_str());
  std::fflush(stdout);
}

void SendQuery(uint64_t key, const TCheck& check) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = AddressOf(key);
  to.sin_port = htons(PortOf(key));
  char query[5] = {char(msgStatusQuery)};
  for (int i = 0; i < 4; ++i) query[1 + i] = char(check.Challenge[i]);
  // A full send buffer loses this query like the network would; the retry may get through.
  sendto(Socket, query, sizeof query, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

void Forget(uint32_t address) {
  auto it = ServersOf.find(address);
  if (it != ServersOf.end() && --it->second <= 0) ServersOf.erase(it);
}

void Finish(std::unordered_map<uint64_t, TCheck>::iterator it, const TStatus* answer,
            uint64_t nowMs) {
  uint64_t key = it->first;
  TCheck check = std::move(it->second);
  Checks.erase(it);
  if (check.NewEntry) --NewChecks;
  TCheckResult result;
  result.Address = AddressText(key);
  result.UdpPort = PortOf(key);
  if (answer) {
    result.Listed = true;
    result.Status = *answer;
    TEntry& e = Entries[key];
    bool isNew = e.LastAnswerMs == 0;
    e.Status = *answer;
    e.LastAnswer = std::time(nullptr);
    e.LastAnswerMs = nowMs;
    Dirty = true;
    if (isNew)
      Log("listed " + result.Address + " \"" + Printable(answer->Name) + "\", " +
          std::to_string(Entries.size()) + " server(s)");
  } else if (check.NewEntry) {
    // A server that never answered takes no place in the limits any longer.
    Forget(AddressOf(key));
  }
  for (void* w : check.Waiters) Done(w, result);
}

void ReadAnswers(uint64_t nowMs) {
  // A bounded batch per step, so that a flood of datagrams cannot starve the HTTP side.
  for (int i = 0; i < 4096; ++i) {
    char buf[2048];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t n = recvfrom(Socket, buf, sizeof buf, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                         &fromLen);
    if (n < 0) break;
    if (from.sin_family != AF_INET) continue;
    auto it = Checks.find(Key(from.sin_addr.s_addr, ntohs(from.sin_port)));
    // Late is late, even when it is the master that was slow to read it.
    if (it == Checks.end() || nowMs - it->second.StartMs >= uint64_t(Config.CheckSeconds) * 1000)
      continue;
    TStatus status;
    if (!DecodeStatusAnswer(std::string(buf, size_t(n)), it->second.Challenge, status)) continue;
    if (status.List.size() > MaxPlayersListed) status.List.resize(MaxPlayersListed);
    for (std::string* text : {&status.Name, &status.Map})
      text->resize(std::min(text->size(), MaxTextBytes));
    for (TStatusPlayer& p : status.List) p.Name.resize(std::min(p.Name.size(), MaxTextBytes));
    Finish(it, &status, nowMs);
  }
}

void Expire(uint64_t nowMs) {
  uint64_t expiryMs = uint64_t(Config.ExpirySeconds) * 1000;
  for (auto it = Entries.begin(); it != Entries.end();) {
    if (nowMs - it->second.LastAnswerMs <= expiryMs) {
      ++it;
      continue;
    }
    uint64_t key = it->first;
    it = Entries.erase(it);
    Dirty = true;
    // A server whose check is under way stays counted: the check counts it as listed.
    auto check = Checks.find(key);
    if (check == Checks.end()) {
      Forget(AddressOf(key));
    } else {
      check->second.NewEntry = true;
      ++NewChecks;
    }
    Log("dropped " + AddressText(key) + ": no answer for " + std::to_string(Config.ExpirySeconds) +
        " s, " + std::to_string(Entries.size()) + " server(s)");
  }
  // Full buckets say nothing that a missing one does not.
  for (auto it = Buckets.begin(); it != Buckets.end();) {
    double tokens = it->second.Tokens + double(nowMs - it->second.Ms) * Config.PerAddressRate / 1000;
    it = tokens >= Config.PerAddressRate ? Buckets.erase(it) : std::next(it);
  }
}

bool TakeToken(uint32_t address, uint64_t nowMs) {
  auto [it, isNew] = Buckets.try_emplace(address);
  TBucket& b = it->second;
  double cap = Config.PerAddressRate;
  b.Tokens = isNew ? cap : std::min(cap, b.Tokens + double(nowMs - b.Ms) * cap / 1000);
  b.Ms = nowMs;
  if (b.Tokens < 1) return false;
  b.Tokens -= 1;
  return true;
}

void AppendStatus(std::string& j, uint64_t key, const TEntry& e, uint64_t nowMs) {
  const TStatus& s = e.Status;
  j += "{\"address\":\"" + AddressText(key) + "\",\"name\":" + JsonQuoted(s.Name) +
       ",\"map\":" + JsonQuoted(s.Map) + ",\"players\":" + std::to_string(s.Players) +
       ",\"max_players\":" + std::to_string(s.MaxPlayers) + ",\"bots\":" + std::to_string(s.Bots) +
       ",\"team_game\":" + (s.TeamGame ? "true" : "false") +
       ",\"score_limit\":" + std::to_string(s.ScoreLimit) +
       ",\"protocol\":" + std::to_string(s.Version) + ",\"player_list\":[";
  for (size_t i = 0; i < s.List.size(); ++i) {
    const TStatusPlayer& p = s.List[i];
    j += std::string(i ? "," : "") + "{\"name\":" + JsonQuoted(p.Name) +
         ",\"team\":" + std::to_string(p.Team) + ",\"frags\":" + std::to_string(p.Frags) + "}";
  }
  j += "],\"last_answer\":" + std::to_string(e.LastAnswer) +
       ",\"age\":" + std::to_string((nowMs - e.LastAnswerMs) / 1000) + "}";
}

std::string Gzip(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, uLong(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = uInt(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string ETagOf(const std::string& text, const char* suffix) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (char c : text) h = (h ^ uint8_t(c)) * 1099511628211ull;
  char tag[40];
  std::snprintf(tag, sizeof tag, "\"%016llx%s\"", static_cast<unsigned long long>(h), suffix);
  return tag;
}

}  // namespace


bool RegistryOpen(const TMasterConfig& config, TCheckDone done, std::string& error) {
  Config = config;
  Done = done;
  Socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (Socket < 0) {
    error = "cannot open a UDP socket";
    return false;
  }
  // Room for the answers of many checks that come back at once.
  int size = 4 << 20;
  setsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  inet_pton(AF_INET, config.Address.c_str(), &addr.sin_addr);
  addr.sin_port = htons(uint16_t(config.UdpPort));
  if (bind(Socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    error = "cannot bind UDP port " + std::to_string(config.UdpPort);
    close(Socket);
    Socket = -1;
    return false;
  }
  return true;
}

void RegistryClose() {
  if (Socket >= 0) close(Socket);
  Socket = -1;
  Entries.clear();
  Checks.clear();
  ServersOf.clear();
  Buckets.clear();
  NewChecks = 0;
  Dirty = true;
  Document = {};
}

int RegistrySocket() {
  return Socket;
}

TRegistration Register(uint32_t address, uint16_t port, uint64_t nowMs, void* waiter) {
  TRegistration r;
  if (!TakeToken(address, nowMs)) {
    r.Status = 429;
    r.Message = "too many registrations from this address: at most " +
                std::to_string(Config.PerAddressRate) + " a second";
    return r;
  }
  uint64_t key = Key(address, port);
  auto pending = Checks.find(key);
  if (pending != Checks.end()) {
    if (pending->second.Waiters.size() >= MaxWaiters) {
      r.Status = 429;
      r.Message = "this server is being checked already";
      return r;
    }
    pending->second.Waiters.push_back(waiter);
    r.Waiting = true;
    return r;
  }
  bool isNew = !Entries.count(key);
  if (isNew) {
    auto it = ServersOf.find(address);
    if (it != ServersOf.end() && it->second >= Config.PerAddressServers) {
      r.Status = 429;
      r.Message = "too many servers from this address: at most " +
                  std::to_string(Config.PerAddressServers);
      return r;
    }
    if (int(Entries.size()) + NewChecks >= Config.MaxServers) {
      r.Status = 503;
      r.Message = "the list is full: " + std::to_string(Config.MaxServers) + " servers";
      return r;
    }
    ++ServersOf[address];
    ++NewChecks;
  }
  TCheck& check = Checks[key];
  // From the kernel, not from a seeded generator: whoever registers servers of its own sees
  // their challenges, and from 624 of a Mersenne Twister could tell every later one, and so
  // answer for a server it does not run with a forged source address.
  if (getrandom(check.Challenge, sizeof check.Challenge, 0) != ssize_t(sizeof check.Challenge))
    for (uint8_t& b : check.Challenge) b = uint8_t(std::random_device()());
  check.StartMs = nowMs;
  check.NewEntry = isNew;
  check.Waiters.push_back(waiter);
  SendQuery(key, check);
  r.Waiting = true;
  return r;
}

int RegistryStep(uint64_t nowMs) {
  ReadAnswers(nowMs);
  uint64_t checkMs = uint64_t(Config.CheckSeconds) * 1000;
  uint64_t next = 1000;
  for (auto it = Checks.begin(); it != Checks.end();) {
    TCheck& c = it->second;
    uint64_t elapsed = nowMs - c.StartMs;
    if (elapsed >= checkMs) {
      auto done = it++;
      Finish(done, nullptr, nowMs);
      continue;
    }
    if (!c.Retried && elapsed >= checkMs / 2) {
      c.Retried = true;
      SendQuery(it->first, c);
    }
    next = std::min(next, (c.Retried ? checkMs : checkMs / 2) - elapsed);
    ++it;
  }
  if (nowMs - LastSweepMs >= 250) {
    LastSweepMs = nowMs;
    Expire(nowMs);
  }
  return int(std::min<uint64_t>(next, 250));
}

void RegistryAbortChecks() {
  while (!Checks.empty()) Finish(Checks.begin(), nullptr, 0);
}

const TListDocument& ServersDocument(uint64_t nowMs) {
  if (!Dirty && nowMs / 1000 == DocumentSecond) return Document;
  // A rebuild costs about 6 us a server (60 ms for 10,000), and with servers registering
  // all the time the list has always changed: so a rebuild waits 0.1 ms a server after the
  // last one, or every reader who asks for it would buy one, and readers who ask without
  // pause would take the master's whole time.
  if (Document.Json && nowMs - DocumentMs < Entries.size() / 10) return Document;
  Dirty = false;
  DocumentSecond = nowMs / 1000;
  DocumentMs = nowMs;
  std::vector<std::pair<uint64_t, const TEntry*>> order;
  order.reserve(Entries.size());
  for (const auto& [key, e] : Entries) order.push_back({key, &e});
  // The fullest servers first, then by address, so the document is the same for the same list.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    if (a.second->Status.Players != b.second->Status.Players)
      return a.second->Status.Players > b.second->Status.Players;
    return a.first < b.first;
  });
  std::string j = "{\"servers\":[";
  j.reserve(order.size() * 256 + 64);
  for (size_t i = 0; i < order.size(); ++i) {
    if (i) j += ",\n";
    AppendStatus(j, order[i].first, *order[i].second, nowMs);
  }
  j += "],\"count\":" + std::to_string(order.size()) + "}\n";
  Document.ETag = ETagOf(j, "");
  Document.GzipETag = ETagOf(j, "-gz");
  Document.Gzip = std::make_shared<const std::string>(Gzip(j));
  Document.Json = std::make_shared<const std::string>(std::move(j));
  return Document;
}

int ListedCount() {
  return int(Entries.size());
}

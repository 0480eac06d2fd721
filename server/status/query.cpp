// The status query: its answer's bytes, the limiter that keeps the server from being an
// amplifier, and the little client that asks a server from the command line.
#include "status/query.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>

#include "base/bytes.h"

namespace {

// The words come only from this fixed set, so StatusJson can put them between quotes without
// JsonQuoted. A state outside 1 to 3 from the wire becomes "?" and does not make the answer
// invalid.
const char* StateName(uint8_t state) {
  switch (state) {
    case 1:
      return "spectator";
    case 2:
      return "dead";
    case 3:
      return "alive";
  }
  return "?";
}

// The wire value is one more than the number of 33 ms units: 1 gives 0 ms, 4 gives 99 ms and 255
// gives 8382 ms. Zero is caught first, as it would otherwise come out as -33.
int PingMs(uint8_t wire) {
  return wire > 0 ? (wire - 1) * 33 : 0;
}

std::string Printable(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (uint8_t(c) < 32 || uint8_t(c) >= 127) c = '?';
  return out;
}


}  // namespace

std::string JsonQuoted(const std::string& s) {
  std::string out = "\"";
  for (char ch : s) {
    uint8_t c = uint8_t(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c < 32 || c >= 127 || c == '<' || c == '>' || c == '&') {
      // The markup characters too: a page that puts the document inside its own script,
      // or a browser that shows a reply, never meets a tag in it.
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// The field order must match DecodeStatusAnswer byte for byte. No player count precedes the list:
// the decoder reads entries until the datagram ends, so nothing can be appended after them.
std::string EncodeStatusAnswer(const uint8_t challenge[4], const TStatus& status) {
  std::string b(1, char(msgStatusAnswer));
  for (int i = 0; i < 4; ++i) b += char(challenge[i]);
  b += char(status.Version);
  PutString(b, status.Name);
  PutString(b, status.Map);
  b += char(status.Players);
  b += char(status.MaxPlayers);
  b += char(status.Bots);
  b += char(status.TeamGame);
  b += char(status.ScoreLimit);
  for (const TStatusPlayer& p : status.List) {
    b += char(p.Slot);
    b += char(p.Team);
    b += char(p.Frags);
    b += char(p.Ping);
    b += char(p.State);
    PutString(b, p.Name);
  }
  return b;
}

bool DecodeStatusAnswer(const std::string& d, const uint8_t challenge[4], TStatus& out) {
  TByteReader in{d};
  if (in.Byte() != msgStatusAnswer) return false;
  for (int i = 0; i < 4; ++i)
    if (in.Byte() != challenge[i]) return false;
  // Reset only once type and challenge match, so a foreign datagram leaves out untouched. A false
  // return further down can leave it partly filled; callers must then discard it.
  out = TStatus{};
  out.Version = in.Byte();
  out.Name = in.Str();
  out.Map = in.Str();
  out.Players = in.Byte();
  out.MaxPlayers = in.Byte();
  out.Bots = in.Byte();
  out.TeamGame = in.Byte();
  out.ScoreLimit = in.Byte();
  if (in.Short) return false;
  while (in.P < d.size()) {
    TStatusPlayer p;
    p.Slot = in.Byte();
    p.Team = in.Byte();
    p.Frags = in.Byte();
    p.Ping = in.Byte();
    p.State = in.Byte();
    p.Name = in.Str();
    // An entry cut off in the middle rejects the whole answer, not just that player.
    if (in.Short) return false;
    out.List.push_back(p);
  }
  return true;
}

bool TQueryLimiter::Allow(uint32_t address, uint64_t nowMs) {
  // Windows are whole seconds of nowMs, not a sliding span: 1999 belongs to window 1, and 2000
  // opens window 2 with all counts at zero. The initial Window of all ones makes the first call
  // reset as well.
  uint64_t window = nowMs / 1000;
  if (window != Window) {
    Window = window;
    TotalCount = 0;
    for (uint16_t& c : Count) c = 0;
  }
  // A multiplicative hash spreads neighbouring addresses over the table.
  uint32_t bucket = (address * 2654435761u) >> 22;
  // The shift by 22 leaves the top 10 bits of the wrapped 32-bit product, so bucket is 0 to 1023
  // and must change along with Buckets. Address value 1 falls in bucket 632, value 2 in 241. A
  // refused query returns before the counting and uses up no allowance.
  if (TotalCount >= Total || Count[bucket] >= PerAddress) return false;
  ++TotalCount;
  ++Count[bucket];
  return true;
}

std::string StatusText(const TStatus& s, const std::string& address) {
  std::string t =
      Printable(s.Name) + " at " + address + " (protocol " + std::to_string(s.Version) + ")\n";
  t += "map " + Printable(s.Map) + (s.TeamGame ? ", team game" : "") + ", score limit " +
       (s.ScoreLimit ? std::to_string(s.ScoreLimit) : std::string("none")) + "\n";
  t += std::to_string(s.Players) + " of " + std::to_string(s.MaxPlayers) + " players, " +
       std::to_string(s.Bots) + " of them bots\n";
  if (s.List.empty()) return t;
  t += "slot team frags  ping state      name\n";
  for (const TStatusPlayer& p : s.List) {
    char line[96];
    // The name is appended outside the buffer, so its length cannot cut the line; the numeric
    // columns need only 33 characters.
    std::snprintf(line, sizeof line, "%4d %4d %5d %5d %-10s ", p.Slot, p.Team, p.Frags,
                  PingMs(p.Ping), StateName(p.State));
    t += line + Printable(p.Name) + "\n";
  }
  return t;
}

std::string StatusJson(const TStatus& s, const std::string& address) {
  std::string j = "{\"address\":" + JsonQuoted(address) +
                  ",\"protocol\":" + std::to_string(s.Version) + ",\"name\":" + JsonQuoted(s.Name) +
                  ",\"map\":" + JsonQuoted(s.Map) + ",\"players\":" + std::to_string(s.Players) +
                  ",\"maxPlayers\":" + std::to_string(s.MaxPlayers) +
                  ",\"bots\":" + std::to_string(s.Bots) +
                  ",\"teamGame\":" + (s.TeamGame ? "true" : "false") +
                  ",\"scoreLimit\":" + std::to_string(s.ScoreLimit) + ",\"slots\":[";
  for (size_t i = 0; i < s.List.size(); ++i) {
    const TStatusPlayer& p = s.List[i];
    j += std::string(i ? "," : "") + "{\"slot\":" + std::to_string(p.Slot) +
         ",\"team\":" + std::to_string(p.Team) + ",\"frags\":" + std::to_string(p.Frags) +
         ",\"ping\":" + std::to_string(PingMs(p.Ping)) + ",\"state\":\"" + StateName(p.State) +
         "\",\"name\":" + JsonQuoted(p.Name) + "}";
  }
  // ListJson cuts exactly these last two characters, the brace and the newline, to add its own
  // fields. A different ending here breaks its array.
  return j + "]}\n";
}

bool ResolveIPv4(const std::string& host, const std::string& port, sockaddr_in& out) {
  addrinfo hints{};
  // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid. Of several
  // addresses the first is taken, copied out before the list is freed.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found) return false;
  out = *reinterpret_cast<sockaddr_in*>(found->ai_addr);
  freeaddrinfo(found);
  return true;
}

int RunQuery(const std::string& hostPort, bool json, std::string& out) {
  size_t colon = hostPort.rfind(':');
  // Without a colon, substr takes the whole text as host and portText stays empty, which the check
  // below refuses.
  std::string host = hostPort.substr(0, colon);
  std::string portText = colon == std::string::npos ? "" : hostPort.substr(colon + 1);
  char* end = nullptr;
  long port = std::strtol(portText.c_str(), &end, 10);
  // The end pointer catches trailing text: "80x" parses as 80 but leaves end on the x.
  if (host.empty() || portText.empty() || *end != 0 || port < 1 || port > 65535) {
    out = "vorlen-server: --query wants HOST:PORT, not '" + hostPort + "'\n";
    return 2;
  }
  sockaddr_in server{};
  if (!ResolveIPv4(host, portText, server)) {
    out = "vorlen-server: cannot resolve '" + host + "'\n";
    return 2;
  }
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &server.sin_addr, dotted, sizeof dotted);
  std::string address = std::string(dotted) + ":" + std::to_string(port);

  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    out = "vorlen-server: cannot open a UDP socket\n";
    return 1;
  }
  std::random_device random;
  uint8_t challenge[4];
  for (uint8_t& c : challenge) c = uint8_t(random());
  std::string query(1, char(msgStatusQuery));
  // Appended with an explicit length, because a random challenge byte may be zero.
  query.append(reinterpret_cast<const char*>(challenge), 4);
  using Clock = std::chrono::steady_clock;
  // All three tries send the same challenge, so a late answer to the first still counts during the
  // second.
  for (int attempt = 0; attempt < 3; ++attempt) {
    sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&server), sizeof server);
    auto deadline = Clock::now() + std::chrono::seconds(1);
    for (;;) {
      // Recomputed on each pass, so unrelated datagrams cannot stretch a try beyond its second.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, int(left.count())) <= 0) break;
      char buf[8192];
      sockaddr_in from{};
      socklen_t fromLen = sizeof from;
      ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
      // The socket is not connected and may receive from any host, hence the comparison of address
      // and port before decoding.
      if (n <= 0 || from.sin_addr.s_addr != server.sin_addr.s_addr ||
          from.sin_port != server.sin_port)
        continue;
      TStatus status;
      if (!DecodeStatusAnswer(std::string(buf, size_t(n)), challenge, status)) continue;
      close(fd);
      out = json ? StatusJson(status, address) : StatusText(status, address);
      return 0;
    }
  }
  close(fd);
  out = "vorlen-server: no answer from " + address + "\n";
  return 1;
}

// The round of status queries behind vorlen-server --list, and its two printouts. The
// broadcast and the direct queries go out of two sockets: only the broadcast's may
// broadcast, so an address from a master that happens to be a broadcast address of one of
// our networks is refused by the kernel instead of reaching every host on it.
#include "status/lanlist.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <unordered_map>

namespace {

using Clock = std::chrono::steady_clock;

struct TSent {
  sockaddr_in To;
  Clock::time_point At;
  bool Broadcast;
  bool Done;  // a direct query answered or given up; a broadcast's stays open
};

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

bool Earlier(const TListed& a, const TListed& b) {
  if (a.PingMs != b.PingMs) return a.PingMs < b.PingMs;
  uint64_t ka = uint64_t(ntohl(a.From.sin_addr.s_addr)) << 16 | ntohs(a.From.sin_port);
  uint64_t kb = uint64_t(ntohl(b.From.sin_addr.s_addr)) << 16 | ntohs(b.From.sin_port);
  return ka < kb;
}

// Text for one table cell: printable ASCII, and cut to the width of a server name.
std::string Cell(const std::string& s) {
  std::string out = s.substr(0, 32);
  for (char& c : out)
    if (uint8_t(c) < 32 || uint8_t(c) >= 127) c = '?';
  return out;
}

class TRound {
 public:
  explicit TRound(const TListRound& round) : Round(round) {}
  ~TRound() {
    if (BroadcastFd >= 0) close(BroadcastFd);
    if (DirectFd >= 0) close(DirectFd);
  }

  std::vector<TListed> Run() {
    if (Round.Broadcast) OpenBroadcast();
    if (!Round.Direct.empty())
      DirectFd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    Clock::time_point broadcastEnd = Clock::now();
    if (BroadcastFd >= 0) {
      for (const in_addr& b : BroadcastAddresses())
        for (uint16_t port : Round.Ports) {
          sockaddr_in to{};
          to.sin_family = AF_INET;
          to.sin_addr = b;
          to.sin_port = htons(port);
          Send(BroadcastFd, to, true);
        }
      broadcastEnd = Clock::now() + std::chrono::milliseconds(Round.WaitMs);
    }
    size_t next = 0;
    for (;;) {
      Clock::time_point now = Clock::now();
      while (!Waiting.empty() &&
             (Sent[Waiting.front().first].Done || Waiting.front().second <= now)) {
        TSent& s = Sent[Waiting.front().first];
        if (!s.Done) --InFlight;
        s.Done = true;
        Waiting.pop_front();
      }
      while (DirectFd >= 0 && InFlight < Round.MostInFlight && next < Round.Direct.size()) {
        Waiting.push_back({Send(DirectFd, Round.Direct[next++], false),
                           now + std::chrono::milliseconds(Round.WaitMs)});
        ++InFlight;
      }
      bool broadcastOpen = BroadcastFd >= 0 && now < broadcastEnd;
      if (!broadcastOpen && Waiting.empty()) break;
      Clock::time_point until = broadcastOpen ? broadcastEnd : Waiting.front().second;
      if (!Waiting.empty()) until = std::min(until, Waiting.front().second);
      auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1;
      pollfd p[2] = {{BroadcastFd, POLLIN, 0}, {DirectFd, POLLIN, 0}};
      if (poll(p, 2, int(waitMs)) <= 0) continue;
      if (p[0].revents) Receive(BroadcastFd, true);
      if (p[1].revents) Receive(DirectFd, false);
    }
    std::sort(Found.begin(), Found.end(), Earlier);
    return Found;
  }

 private:
  const TListRound& Round;
  int BroadcastFd = -1, DirectFd = -1;
  std::random_device Random;
  std::unordered_map<uint32_t, TSent> Sent;
  std::deque<std::pair<uint32_t, Clock::time_point>> Waiting;  // direct queries, oldest first
  int InFlight = 0;
  std::vector<TListed> Found;
  std::unordered_map<uint64_t, size_t> ByAddress;  // into Found
  std::vector<size_t> LanFound;                    // the broadcast's answers in Found

  void OpenBroadcast() {
    BroadcastFd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int on = 1;
    if (BroadcastFd < 0 || setsockopt(BroadcastFd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
        setsockopt(BroadcastFd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0) {
      if (BroadcastFd >= 0) close(BroadcastFd);
      BroadcastFd = -1;
    }
  }

  // Sends a query with a challenge that no other query of the round has; returns it.
  uint32_t Send(int fd, const sockaddr_in& to, bool broadcast) {
    uint32_t challenge;
    do challenge = uint32_t(Random());
    while (Sent.count(challenge));
    char query[5] = {char(msgStatusQuery)};
    std::memcpy(query + 1, &challenge, 4);
    Sent[challenge] = TSent{to, Clock::now(), broadcast, false};
    sendto(fd, query, sizeof query, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return challenge;
  }

  void Receive(int fd, bool broadcast) {
    // A burst of answers is taken a few hundred at a time, so the direct queries' clock
    // is looked at in between.
    for (int taken = 0; taken < 256; ++taken) {
      char buf[8192];
      sockaddr_in from{};
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
      iovec iov{buf, sizeof buf};
      msghdr m{};
      m.msg_name = &from;
      m.msg_namelen = sizeof from;
      m.msg_iov = &iov;
      m.msg_iovlen = 1;
      m.msg_control = control;
      m.msg_controllen = sizeof control;
      ssize_t n = recvmsg(fd, &m, 0);
      if (n < 0) return;
      if (n < 5 || (m.msg_flags & MSG_TRUNC) || uint8_t(buf[0]) != msgStatusAnswer ||
          from.sin_family != AF_INET)
        continue;
      uint32_t challenge;
      std::memcpy(&challenge, buf + 1, 4);
      auto it = Sent.find(challenge);
      if (it == Sent.end() || it->second.Broadcast != broadcast || it->second.Done) continue;
      TSent& s = it->second;
      // A direct query is answered by its address; a broadcast by any host, on its port.
      if (broadcast ? from.sin_port != s.To.sin_port : !SameAddress(from, s.To)) continue;
      std::string datagram(buf, size_t(n));
      TStatus status;
      if (!DecodeStatusAnswer(datagram, reinterpret_cast<const uint8_t*>(&challenge), status))
        continue;
      int ping =
          int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - s.At).count());
      if (!broadcast) {
        s.Done = true;
        --InFlight;
      }
      int interface = 0;
      for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
          interface = reinterpret_cast<in_pktinfo*>(CMSG_DATA(c))->ipi_ifindex;
      Add(TListed{from, status, ping, broadcast, interface, datagram.substr(5)});
    }
  }

  void Add(TListed found) {
    uint64_t key = uint64_t(found.From.sin_addr.s_addr) << 16 | found.From.sin_port;
    auto known = ByAddress.find(key);
    if (known != ByAddress.end()) {
      TListed& f = Found[known->second];
      f.PingMs = std::min(f.PingMs, found.PingMs);
      f.Lan |= found.Lan;
      return;
    }
    // The same answer on another interface: the host of a server is on two of our
    // networks. Two servers that say the same on one network are two servers.
    if (found.Lan)
      for (size_t i : LanFound) {
        const TListed& f = Found[i];
        if (f.Interface != found.Interface && f.From.sin_port == found.From.sin_port &&
            f.Bytes == found.Bytes)
          return;
      }
    if (int(Found.size()) >= MostListedAddresses) return;
    ByAddress[key] = Found.size();
    if (found.Lan) LanFound.push_back(Found.size());
    Found.push_back(std::move(found));
  }
};

}  // namespace

std::string AddressText(const sockaddr_in& a) {
  char dotted[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a.sin_addr, dotted, sizeof dotted);
  return std::string(dotted) + ":" + std::to_string(ntohs(a.sin_port));
}

std::vector<in_addr> BroadcastAddresses() {
  std::vector<in_addr> out;
  auto add = [&](in_addr a) {
    for (const in_addr& b : out)
      if (b.s_addr == a.s_addr) return;
    if (out.size() < 64) out.push_back(a);
  };
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
          !(i->ifa_flags & IFF_BROADCAST) || (i->ifa_flags & IFF_LOOPBACK) || !i->ifa_broadaddr)
        continue;
      add(reinterpret_cast<sockaddr_in*>(i->ifa_broadaddr)->sin_addr);
    }
    freeifaddrs(list);
  }
  in_addr all{};
  all.s_addr = htonl(INADDR_BROADCAST);
  add(all);
  return out;
}

std::vector<TListed> RunListRound(const TListRound& round) {
  TRound r(round);
  return r.Run();
}

std::string ListText(const std::vector<TListed>& servers) {
  char line[256];
  std::snprintf(line, sizeof line, "%-32s %-21s %-20s %-12s %-4s %s\n", "name", "address", "map",
                "players", "team", "ping");
  std::string t = line;
  for (const TListed& s : servers) {
    std::string players = std::to_string(s.Status.Players) + "/" +
                          std::to_string(s.Status.MaxPlayers) + " (" +
                          std::to_string(s.Status.Bots) + ")";
    std::snprintf(line, sizeof line, "%-32s %-21s %-20s %-12s %-4s %d ms\n",
                  Cell(s.Status.Name).c_str(), AddressText(s.From).c_str(),
                  Cell(s.Status.Map).c_str(), players.c_str(), s.Status.TeamGame ? "yes" : "no",
                  s.PingMs);
    t += line;
  }
  return t;
}

std::string ListJson(const std::vector<TListed>& servers) {
  std::string j = "[";
  for (size_t i = 0; i < servers.size(); ++i) {
    std::string one = StatusJson(servers[i].Status, AddressText(servers[i].From));
    one.resize(one.size() - 2);  // its closing "}\n"
    j += (i ? "," : "") + one + ",\"ping\":" + std::to_string(servers[i].PingMs) +
         ",\"lan\":" + (servers[i].Lan ? "true" : "false") + "}";
  }
  return j + "]\n";
}

// A test client for the server: a real UDP socket on 127.0.0.1, byte-level message
// builders and parsers that do not touch the server's packet buffer, and a fixture that
// starts the server on a port of the system's choosing (so that test programs running side
// by side never collide).
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "server.h"
#include "host/settings.h"
#include "support/scratch.h"

namespace srvtest {

struct TEntry {
  uint8_t Slot, State, Ping, Frags, Weapon;
  uint16_t X, Y, Angle;
};
struct TSnap {
  uint16_t Tick;
  uint8_t MapId;
  std::vector<TEntry> Players;
  std::vector<uint8_t> ItemsPresent;
  uint8_t Self, Health, Armor, Ammo0, Ammo1, Weapon;
  const TEntry* Find(uint8_t slot) const {
    for (const TEntry& e : Players)
      if (e.Slot == slot) return &e;
    return nullptr;
  }
  bool HasItem(uint8_t i) const {
    for (uint8_t k : ItemsPresent)
      if (k == i) return true;
    return false;
  }
};
struct TBatch {
  uint16_t Seq;
  std::vector<std::string> Events;
};
struct TMapMsg {
  uint8_t Id;
  uint16_t Seq;
  std::string Name;
  std::vector<std::string> Rows;  // encoded
  uint8_t ScoreLimit, Teams;
  std::vector<std::pair<uint8_t, std::string>> Roster;  // slot, name
  std::vector<uint8_t> RosterTeams;
};

// Little-endian reader of one datagram; reads past the end give zeros.
struct TReader {
  const std::string& D;
  size_t P = 0;
  uint8_t Byte() { return P < D.size() ? uint8_t(D[P++]) : 0; }
  uint16_t Word() {
    uint16_t lo = Byte();
    return uint16_t(lo | Byte() << 8);
  }
  std::string Str() {
    uint8_t n = Byte();
    std::string s;
    for (int i = 0; i < n; ++i) s += char(Byte());
    return s;
  }
};

inline TSnap ParseSnapshot(const std::string& d) {
  TReader r{d};
  TSnap s{};
  r.Byte();
  s.Tick = r.Word();
  s.MapId = r.Byte();
  int n = r.Byte();
  for (int i = 0; i < n; ++i) {
    TEntry e{};
    e.Slot = r.Byte();
    e.State = r.Byte();
    e.Ping = r.Byte();
    if (e.State >= 2) e.Frags = r.Byte();
    if (e.State >= 3) {
      e.X = r.Word();
      e.Y = r.Word();
      e.Angle = r.Word();
    }
    if (e.State == 4) e.Weapon = r.Byte();
    s.Players.push_back(e);
  }
  int items = r.Byte();
  for (int i = 0; i < items; ++i) s.ItemsPresent.push_back(r.Byte());
  s.Self = r.Byte();
  s.Health = r.Byte();
  s.Armor = r.Byte();
  s.Ammo0 = r.Byte();
  s.Ammo1 = r.Byte();
  s.Weapon = r.Byte();
  return s;
}

inline TBatch ParseBatch(const std::string& d) {
  TReader r{d};
  TBatch b{};
  r.Byte();
  b.Seq = r.Word();
  int n = r.Byte();
  for (int i = 0; i < n; ++i) b.Events.push_back(r.Str());
  return b;
}

inline TMapMsg ParseMap(const std::string& d) {
  TReader r{d};
  TMapMsg m{};
  r.Byte();
  m.Id = r.Byte();
  m.Seq = r.Word();
  m.Name = r.Str();
  for (int y = 0; y < 64; ++y) m.Rows.push_back(r.Str());
  m.ScoreLimit = r.Byte();
  m.Teams = r.Byte();
  int n = r.Byte();
  for (int i = 0; i < n; ++i) {
    uint8_t slot = r.Byte();
    m.RosterTeams.push_back(r.Byte());
    m.Roster.emplace_back(slot, r.Str());
  }
  return m;
}

inline std::string Word(uint16_t w) {
  return {char(w & 255), char(w >> 8)};
}
inline std::string Str(const std::string& s) {
  return char(s.size()) + s;
}
inline std::string Connect(const std::string& name, uint8_t team = 0, uint8_t version = 24) {
  return std::string{char(102), char(version)} + Str(name) + char(team);
}
inline std::string Update(uint16_t tick, uint16_t angle, uint8_t action, uint16_t x, uint16_t y,
                          uint16_t seq) {
  return char(104) + Word(tick) + Word(angle) + char(action) + Word(x) + Word(y) + Word(seq);
}
inline std::string Chat(const std::string& text) {
  return char(105) + Str(text);
}
// A proof is a snapshot of 7 bytes: 110, the tick word, the map id, no players, no
// pickups, the slot it would get. The client's first update echoes its tick word.
inline bool IsProof(const std::string& d) {
  return d.size() == 7 && uint8_t(d[0]) == 110 && d[4] == 0 && d[5] == 0;
}
inline std::string ProofAnswer(const std::string& proof) {
  return Update(uint16_t(uint8_t(proof[1]) | uint8_t(proof[2]) << 8), 0, 15, 0, 0, 0);
}

// One player's end of the conversation: it remembers what a client remembers (the latest
// snapshot's tick, the event numbering) and applies batches by the client's rule.
class TClientSock {
 public:
  explicit TClientSock(uint16_t serverPort) {
    Fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    Server = a;
    Server.sin_port = htons(serverPort);
    Living().push_back(this);
  }
  ~TClientSock() {
    close(Fd);
    std::erase(Living(), this);
  }
  // Every test client that exists now, so that those in the game can answer while another
  // one waits out a join.
  static std::vector<TClientSock*>& Living() {
    static std::vector<TClientSock*> all;
    return all;
  }
  TClientSock(const TClientSock&) = delete;

  void Send(const std::string& d) {
    sendto(Fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&Server), sizeof Server);
  }
  // Every datagram waiting now; waits up to waitMs for the first one.
  std::vector<std::string> Drain(int waitMs = 200) {
    std::vector<std::string> out;
    pollfd p{Fd, POLLIN, 0};
    if (poll(&p, 1, waitMs) <= 0) return out;
    char buf[8192];
    for (;;) {
      ssize_t n = recv(Fd, buf, sizeof buf, 0);
      if (n < 0) break;
      out.emplace_back(buf, size_t(n));
    }
    return out;
  }
  // Sorts what arrived into the latest snapshot, maps and batches; batches are applied
  // (kept in Applied) only under the client's rule, and only while the map is current.
  void Take(const std::vector<std::string>& ds, bool dropBatches = false) {
    for (const std::string& d : ds) {
      if (d.empty()) continue;
      uint8_t code = uint8_t(d[0]);
      Codes.push_back(code);
      if (code == 110) {
        Snap = ParseSnapshot(d);
        HaveSnap = true;
        Tick = Snap.Tick;
        ServerMapId = Snap.MapId;
      } else if (code == 108) {
        Map = ParseMap(d);
        MapId = Map.Id;
        EventSeq = Map.Seq;
        ++MapsReceived;
      } else if (code == 109) {
        TBatch b = ParseBatch(d);
        ++BatchesSeen;
        if (dropBatches || MapId != ServerMapId || b.Seq <= EventSeq) continue;
        EventSeq = b.Seq;
        for (const std::string& e : b.Events) Applied.push_back(e);
      }
    }
  }
  uint8_t ActionNow(uint8_t wanted) const { return MapId != ServerMapId ? 15 : wanted; }
  // Without a proposed position the client proposes where the server last put it.
  void SendUpdate(uint8_t action, uint16_t x = 0, uint16_t y = 0, uint16_t angle = 0) {
    if (x == 0 && y == 0)
      if (const TEntry* e = Snap.Find(Snap.Self)) x = e->X, y = e->Y;
    Send(Update(Tick, angle, ActionNow(action), x, y, EventSeq));
  }
  bool Saw(uint8_t code) const {
    for (uint8_t c : Codes)
      if (c == code) return true;
    return false;
  }

  int Fd;
  sockaddr_in Server;
  TSnap Snap{};
  bool HaveSnap = false;
  TMapMsg Map{};
  uint16_t Tick = 0, EventSeq = 0;
  uint8_t MapId = 0, ServerMapId = 0;
  int MapsReceived = 0, BatchesSeen = 0;
  std::vector<std::string> Applied;
  std::vector<uint8_t> Codes;
};

// Row y of a test map, with walls on the ring.
inline std::vector<std::string> OpenRows() {
  std::vector<std::string> rows(64, std::string(64, ' '));
  for (int i = 0; i < 64; ++i) {
    rows[0][i] = rows[63][i] = 'A';
    rows[i][0] = rows[i][63] = 'A';
  }
  return rows;
}

inline std::string MapText(const std::string& name, bool teams,
                           const std::vector<std::string>& rows) {
  std::string t = "# test map\nname: " + name + "\nteams: " + (teams ? "1" : "0") + "\n";
  for (const std::string& r : rows) t += r + "\n";
  return t;
}

class ServerFixture : public ::testing::Test {
 protected:
  // The first map: open floor, a wall block at cells (20..21, 10), pickups at (1, 5)
  // ('3', number 1), (2, 0) on the ring ('7', number 2), (30, 30) ('0', number 3).
  static std::vector<std::string> FirstRows() {
    std::vector<std::string> rows = OpenRows();
    rows[10][20] = rows[10][21] = 'B';
    rows[5][1] = '3';
    rows[0][2] = '7';
    rows[30][30] = '0';
    return rows;
  }
  void Start(TServerConfig config = TServerConfig{}) {
    WriteFileBytes("first.map", MapText("First", false, FirstRows()));
    std::vector<std::string> second = OpenRows();
    second[40][40] = '9';
    WriteFileBytes("second.map", MapText("Second", false, second));
    if (config.MapFiles.empty()) config.MapFiles = {"first.map", "second.map"};
    config.Port = 0;
    config.Quiet = true;
    ASSERT_TRUE(ServerInit(config));
    Port = ServerOpen();
    ASSERT_NE(Port, 0);
  }
  void TearDown() override { ServerClose(); }

  // Waits for the datagrams that the clients have just sent, then applies them.
  void PollServer() {
    pollfd p{ServerSocket, POLLIN, 0};
    poll(&p, 1, 20);
    ServerPoll();
  }
  // One server tick; every listed client takes what it was sent.
  void Tick(std::initializer_list<TClientSock*> clients, bool dropBatches = false) {
    PollServer();
    ServerTick();
    for (TClientSock* c : clients) c->Take(c->Drain(50), dropBatches);
  }
  // Connects a client (its first update echoes the proof) and runs the map exchange until
  // it holds the map in play.
  uint8_t Join(TClientSock& c, const std::string& name, uint8_t team = 0) {
    c.Send(Connect(name, team));
    Tick({&c});
    for (int i = 0; i < 10 && (c.MapId != c.ServerMapId || c.MapId == 0); ++i) {
      c.SendUpdate(0);
      Tick({&c});
    }
    c.SendUpdate(0);  // shows the server that the map is in
    Tick({&c});
    // No batch follows a map message before its late copies would have arrived; the
    // players already in answer meanwhile, as real clients do, and do not time out.
    for (uint32_t i = 0; i < LateCopyTicks; ++i) {
      std::vector<TClientSock*> in;
      for (TClientSock* o : TClientSock::Living())
        if (o == &c || (o->HaveSnap && o->Snap.Players.size() > 0)) in.push_back(o);
      for (TClientSock* o : in) o->SendUpdate(0);
      PollServer();
      ServerTick();
      for (TClientSock* o : in) o->Take(o->Drain(50));
    }
    return c.Snap.Self;
  }
  // A few ticks in which every client answers every snapshot; then nothing is pending and
  // the record of applied events starts empty.
  void Settle(std::initializer_list<TClientSock*> clients, int ticks = 4) {
    for (int i = 0; i < ticks; ++i) {
      for (TClientSock* c : clients) c->SendUpdate(0);
      Tick(clients);
    }
    for (TClientSock* c : clients) c->Applied.clear();
  }
  static int UsedCount() {
    int n = 0;
    for (int i = 1; i <= MaxSlots; ++i) n += Slots[i].Used;
    return n;
  }
  // Puts a slot where a test wants it, alive and facing angle.
  static void Place(int slot, uint16_t x, uint16_t y, uint16_t angle) {
    Slots[slot].X = x;
    Slots[slot].Y = y;
    Slots[slot].Angle = angle;
  }

  ScratchDir Scratch;
  uint16_t Port = 0;
};

// Runs the command-line parser on args (the program's name comes first by itself);
// -1 when it accepts them, else the exit status it asks for.
inline int ParseArgs(std::vector<std::string> args, TServerConfig& c, std::string& msg) {
  std::vector<char*> argv{const_cast<char*>("vorlen-server")};
  for (std::string& a : args) argv.push_back(a.data());
  int code = -1;
  bool ok = ParseServerArgs(int(argv.size()), argv.data(), c, msg, code);
  return ok ? -1 : code;
}

}  // namespace srvtest

// libFuzzer target for the server: datagrams from strangers and from model clients into the
// server's handler, with ticks in between; bots play, maps change, clients time out. Every
// datagram the server sends is parsed strictly, and after every step the slot table must be
// consistent. The model clients follow the client's rules on what reaches them, over a
// network the input makes lose, repeat and delay datagrams (never longer than the server
// takes a late copy to live); each must apply every event the server queued for it once
// and in order. A model client whose address the input forges, or to which it forges a
// batch, is left out of that check (no server can tell its real datagrams from the forged).
// Built and run by scripts/fuzz.
//
// Input: one byte of settings, then operations, each an op byte (high nibble the kind, low
// nibble its parameter) with the bytes it takes; see Step below.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "net/packet.h"
#include "net/rle.h"
#include "server.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "server_fuzz: %s\n", what);
  std::abort();
}
void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

std::vector<std::string> MapFiles;

sockaddr_in Address(uint32_t ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(ip);
  a.sin_port = htons(port);
  return a;
}
bool Same(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// ---- strict parsing of what the server sends --------------------------------------------

struct TParse {
  const std::string& D;
  size_t P = 1;
  uint8_t Byte() {
    Check(P < D.size(), "message cut short");
    return uint8_t(D[P++]);
  }
  uint16_t Word() {
    uint16_t lo = Byte();
    return uint16_t(lo | Byte() << 8);
  }
  std::string Str() {
    size_t n = Byte();
    Check(P + n <= D.size(), "string runs past the end");
    std::string s = D.substr(P, n);
    P += n;
    return s;
  }
  void End() { Check(P == D.size(), "bytes after the last field"); }
};

bool CleanText(const std::string& s, size_t most) {
  return s.size() <= most && s.find('\0') == std::string::npos;
}

void CheckEvent(const std::string& e) {
  Check(!e.empty(), "empty event");
  const uint8_t kind = uint8_t(e[0]);
  auto slot = [&](size_t i) { return e.size() > i && e[i] >= 1 && e[i] <= MaxSlots; };
  switch (kind) {
    case 1:
      Check(e.size() >= 4 && slot(1) && uint8_t(e[2]) <= 3, "connect event");
      Check(CleanText(e.substr(3), 32), "name longer than 32 or with NUL");
      break;
    case 4:
      Check(e.size() >= 2 && slot(1), "chat event");
      Check(CleanText(e.substr(2), 80), "chat longer than 80 or with NUL");
      break;
    case 5:
      Check(e.size() == 4 && e[1] >= 1 && e[1] <= 5 && slot(2) && slot(3), "frag event");
      break;
    case 9:
      Check(e.size() == 2 && uint8_t(e[1]) <= 3, "team win event");
      break;
    case 2:
    case 3:
    case 6:
    case 7:
    case 8:
      Check(e.size() == 2 && slot(1), "slot event");
      break;
    default:
      Fail("unknown event kind");
  }
}

// Parses one datagram the server sent to peer; returns the batch's events for 109.
void CheckMessage(const sockaddr_in& to, const std::string& d, std::vector<std::string>* events,
                  uint16_t* seq) {
  Check(!d.empty(), "empty datagram");
  TParse r{d};
  switch (uint8_t(d[0])) {
    case 108: {
      Check(r.Byte() != 0, "map id 0");
      r.Word();
      Check(!r.Str().empty(), "map without a name");
      for (int y = 0; y < 64; ++y) Check(RleDecode(r.Str()).size() == 64, "map row not 64 cells");
      r.Byte();
      Check(r.Byte() <= 1, "team flag");
      const int n = r.Byte();
      Check(n <= MaxSlots, "roster too long");
      for (int i = 0; i < n; ++i) {
        const uint8_t slot = r.Byte();
        Check(slot >= 1 && slot <= MaxSlots && r.Byte() <= 3, "roster entry");
        const std::string name = r.Str();
        Check(!name.empty() && CleanText(name, 32), "roster name");
      }
      break;
    }
    case 109: {
      *seq = r.Word();
      const int n = r.Byte();
      Check(n >= 1 && n <= MaxEventsPerBatch, "batch size");
      for (int i = 0; i < n; ++i) {
        events->push_back(r.Str());
        CheckEvent(events->back());
      }
      break;
    }
    case 110: {
      r.Word();
      Check(r.Byte() != 0, "snapshot of map 0");
      const int n = r.Byte();
      Check(n <= MaxSlots, "too many players");
      if (n == 0) {  // a proof of address: no pickups, the slot it would get, nothing more
        Check(r.Byte() == 0, "a proof with pickups");
        const uint8_t hint = r.Byte();
        Check(hint >= 1 && hint <= MaxSlots, "proof's slot");
        Check(d.size() == 7, "a proof of another length");
        break;
      }
      bool seen[MaxSlots + 1] = {};
      for (int i = 0; i < n; ++i) {
        const uint8_t slot = r.Byte(), state = r.Byte();
        Check(slot >= 1 && slot <= MaxSlots && !seen[slot], "player slot");
        seen[slot] = true;
        Check(state >= 1 && state <= 4, "player state");
        r.Byte();
        if (state >= 2) r.Byte();
        if (state >= 3) r.Word(), r.Word(), Check(r.Word() < 360, "facing");
        if (state == 4) {
          const uint8_t w = r.Byte();
          Check(w >= 1 && w <= 5, "weapon");
        }
      }
      const int items = r.Byte();
      for (int i = 0; i < items; ++i) {
        const uint8_t k = r.Byte();
        Check(k >= 1 && k <= ItemCount, "item index");
      }
      const uint8_t self = r.Byte();
      Check(self >= 1 && self <= MaxSlots && Slots[self].Used && Same(Slots[self].Peer, to),
            "own block names another slot");
      for (int i = 0; i < 4; ++i) r.Byte();
      const uint8_t w = r.Byte();
      Check(w >= 1 && w <= 5, "own weapon");
      break;
    }
    case 111:
    case 113:
      break;
    case 112:
      Check(r.Byte() == 24, "wrong version answer");
      break;
    default:
      Fail("unknown message code");
  }
  r.End();
}

// ---- model clients ------------------------------------------------------------------------

constexpr int Models = 4, Strangers = 6;
constexpr int MostDelayTicks = 60;  // below the server's LateCopyTicks

struct TModel {
  sockaddr_in Addr;
  bool Active = false;     // wants to play: connects until it is in
  bool Connected = false;  // took a snapshot
  uint16_t Tick = 0, EventSeq = 0;
  uint8_t MapId = 0, ServerMapId = 0;
  int Slot = 0;
  std::vector<std::string> Expected, Applied;
  bool Tainted = false;
  int DropIn = 0, DropOut = 0, Silent = 0;
  bool RepeatIn = false;
  int DelayIn = 0;
  uint8_t Action = 0;
  int Ticks = 0;
  std::vector<std::pair<int, std::string>> Late;  // datagrams to it, with the tick they arrive
  void Restart() {
    Connected = false;
    Tick = EventSeq = 0;
    MapId = ServerMapId = 0;
    Slot = 0;
    Expected.clear();
    Applied.clear();
    Tainted = false;
  }
};

TModel Model[Models];
int StepTick = 0;
std::vector<std::pair<sockaddr_in, std::string>> Outbox;

void OnSend(const sockaddr_in& to, const uint8_t* data, int len) {
  Outbox.emplace_back(to, std::string(reinterpret_cast<const char*>(data), size_t(len)));
}

// A model learns its slot from the first event queued for it (its own connect).
void OnQueued(int slot, const std::string& event) {
  for (TModel& m : Model) {
    if (!m.Connected || Slots[slot].Bot || !Same(Slots[slot].Peer, m.Addr)) continue;
    if (m.Slot == 0) m.Slot = slot;
    if (m.Slot == slot) m.Expected.push_back(event);
  }
}

// The client's rules on one datagram from the server.
void Receive(TModel& m, const std::string& d) {
  const uint8_t code = uint8_t(d[0]);
  if (!m.Active) return;
  if (code == 110) {
    TParse r{d};
    m.Tick = r.Word();
    m.ServerMapId = r.Byte();
    if (!m.Connected) {  // the first snapshot is the proof: the slot comes with its echo
      m.Restart();
      m.Connected = true;
      m.Tick = uint16_t(uint8_t(d[1]) | uint8_t(d[2]) << 8);
      m.ServerMapId = uint8_t(d[3]);
    }
    return;
  }
  if (!m.Connected) return;
  if (code == 108) {
    m.MapId = uint8_t(d[1]);
    m.EventSeq = uint16_t(uint8_t(d[2]) | uint8_t(d[3]) << 8);
  } else if (code == 109) {
    uint16_t seq = 0;
    std::vector<std::string> events;
    if (d.size() < 3) return;
    seq = uint16_t(uint8_t(d[1]) | uint8_t(d[2]) << 8);
    if (m.MapId != m.ServerMapId || seq <= m.EventSeq) return;
    m.EventSeq = seq;
    TParse r{d};
    r.Word();
    const int n = d.size() > 3 ? r.Byte() : 0;
    for (int i = 0; i < n && r.P < d.size(); ++i) m.Applied.push_back(r.Str());
    if (m.Tainted) return;
    Check(m.Applied.size() <= m.Expected.size(), "a client applied an event not emitted for it");
    for (size_t i = 0; i < m.Applied.size(); ++i)
      Check(m.Applied[i] == m.Expected[i], "a client applied an event twice or out of order");
  } else if (code == 111) {
    m.Restart();
  }
}

void Hand(const sockaddr_in& from, const std::string& d) {
  PacketReset();
  const size_t n = std::min<size_t>(d.size(), PacketSize);
  for (size_t i = 0; i < n; ++i) Packet[1 + i] = uint8_t(d[i]);
  ServerHandleDatagram(int(n), from);
}

std::string Word(uint16_t w) {
  return {char(w & 255), char(w >> 8)};
}

// What a model client sends in one tick.
void Speak(TModel& m) {
  ++m.Ticks;
  if (!m.Active) return;
  if (m.Silent > 0) {
    --m.Silent;
    return;
  }
  std::string d;
  if (!m.Connected) {
    if (m.Ticks % 33 != 1) return;
    d = std::string({char(102), char(24), char(2)}) + "M" + char('0' + (&m - Model)) + char(0);
  } else {
    const uint8_t action = m.MapId != m.ServerMapId ? 15 : m.Action;
    m.Action = 0;
    d = char(104) + Word(m.Tick) + Word(uint16_t(m.Ticks % 360)) + char(action) + Word(0) +
        Word(0) + Word(m.EventSeq);
  }
  if (m.DropOut > 0) {
    --m.DropOut;
    return;
  }
  Hand(m.Addr, d);
}

// Hands everything the server sent in this step to its addressee, through each model's
// faults, after checking it.
void Deliver() {
  std::vector<std::pair<sockaddr_in, std::string>> sent;
  sent.swap(Outbox);
  for (const auto& [to, d] : sent) {
    std::vector<std::string> events;
    uint16_t seq = 0;
    CheckMessage(to, d, &events, &seq);
    for (TModel& m : Model) {
      if (!Same(m.Addr, to)) continue;
      if (m.DropIn > 0) {
        --m.DropIn;
        continue;
      }
      if (m.DelayIn > 0) {
        m.Late.emplace_back(StepTick + m.DelayIn, d);
        m.DelayIn = 0;
        continue;
      }
      Receive(m, d);
      if (m.RepeatIn) {
        m.Late.emplace_back(StepTick + 1 + int(d.size() % 7), d);
        m.RepeatIn = false;
      }
    }
  }
  for (TModel& m : Model) {
    for (auto it = m.Late.begin(); it != m.Late.end();) {
      if (it->first > StepTick) {
        ++it;
        continue;
      }
      std::string d = it->second;
      it = m.Late.erase(it);
      Receive(m, d);
    }
  }
}

void CheckSlots() {
  int used = 0;
  for (int i = 1; i <= MaxSlots; ++i) {
    const TSlot& s = Slots[i];
    if (!s.Used) {
      Check(s.Name.empty() && s.Delivery.Queue.empty() && !s.Delivery.InFlightOpen,
            "a free slot keeps state");
      continue;
    }
    ++used;
    Check(!s.Name.empty() && CleanText(s.Name, 32), "slot name");
    Check(s.Team <= 3 && s.State >= psSpectator && s.State <= psAlive, "slot team or state");
    if (s.Bot) continue;
    Check(s.Delivery.InFlightOpen == !s.Delivery.InFlight.empty(), "batch in flight");
    int fromAddress = 0;
    for (int j = 1; j <= MaxSlots; ++j) {
      if (j == i || !Slots[j].Used || Slots[j].Bot) continue;
      Check(!Same(Slots[j].Peer, s.Peer), "two slots for one peer");
      fromAddress += Slots[j].Peer.sin_addr.s_addr == s.Peer.sin_addr.s_addr;
    }
    Check(fromAddress + 1 <= Config.PerAddress, "too many players from one address");
  }
  Check(used <= Config.MaxPlayers, "more players than slots");
}

void Tick() {
  ++StepTick;
  ServerTick();
  Deliver();
  for (TModel& m : Model) Speak(m);
  // A model whose slot went (time-out, a forged disconnect) starts over when told so.
  for (TModel& m : Model)
    if (m.Connected && m.Slot != 0 && (!Slots[m.Slot].Used || !Same(Slots[m.Slot].Peer, m.Addr)))
      m.Tainted = true;
  CheckSlots();
}

bool Settled() {
  for (const TModel& m : Model) {
    if (!m.Connected || m.Tainted || m.Silent > 0) continue;
    if (m.Applied.size() != m.Expected.size()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("vorlen-server-fuzz-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (int k = 0; k < 2; ++k) {
    std::string text =
        std::string("name: ") + (k ? "Yard" : "Hall") + "\nteams: " + (k ? "1" : "0") + "\n";
    for (int y = 0; y < 64; ++y) {
      std::string row(64, 'A');
      if (y >= 24 && y < 34)
        for (int x = 24; x < 34; ++x) row[x] = (x + y + k) % 11 == 0 ? '0' + (x % 10) : ' ';
      text += row + "\n";
    }
    fs::path file = dir / (k ? "yard.map" : "hall.map");
    std::FILE* f = std::fopen(file.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    MapFiles.push_back(file.string());
  }
  ServerSendHook = OnSend;
  EventQueuedHook = OnQueued;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t settings = data[0];
  TServerConfig config;
  config.MapFiles = MapFiles;
  config.Bots = settings & 3;
  config.ScoreLimit = uint8_t(1 + (settings >> 2 & 1));
  config.TimeoutSeconds = 1;
  config.RespawnTicks = 5;
  config.IntermissionTicks = 4;
  config.MaxPlayers = (settings & 8) ? 6 : MaxSlots;
  config.Seed = 1 + (settings >> 4);
  config.Quiet = true;
  Outbox.clear();
  StepTick = 0;
  for (int k = 0; k < Models; ++k) {
    Model[k] = TModel{};
    Model[k].Addr = Address(0x7f000001, uint16_t(5000 + k));
  }
  if (!ServerInit(config)) Fail("no map");

  size_t at = 1;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  int steps = 0;
  while (at < size && steps++ < 400) {
    const uint8_t op = next();
    const int p = op & 15;
    TModel& m = Model[p % Models];
    switch (op >> 4) {
      case 0:
      case 1:
        for (int i = 0; i <= p; ++i) Tick();
        break;
      case 2:
      case 3: {  // a stranger's datagram, its length first
        const size_t n = std::min<size_t>(next(), size - at);
        std::string d(reinterpret_cast<const char*>(data + at), n);
        at += n;
        Hand(Address(0x7f000002 + uint32_t(p % 3), uint16_t(1 + p % Strangers)), d);
        break;
      }
      case 4: {  // a forged datagram from a model's address
        const size_t n = std::min<size_t>(next(), size - at);
        std::string d(reinterpret_cast<const char*>(data + at), n);
        at += n;
        m.Tainted = true;
        Hand(m.Addr, d);
        break;
      }
      case 5:
        m.Active = true;
        break;
      case 6:  // the player leaves
        if (m.Active && m.Connected) Hand(m.Addr, std::string(1, char(103)));
        m.Active = false;
        m.Restart();
        break;
      case 7: {  // a chat line
        const size_t n = std::min<size_t>(next() % 100, size - at);
        std::string text(reinterpret_cast<const char*>(data + at), n);
        at += n;
        if (m.Active && m.Connected && m.DropOut == 0)
          Hand(m.Addr, std::string({char(105), char(text.size())}) + text);
        break;
      }
      case 8:
        m.Action = uint8_t(p < 4 ? 10 : p < 8 ? 11 : p - 7);
        break;
      case 9:
        m.DropIn += 1 + next() % 8;
        break;
      case 10:
        m.DropOut += 1 + next() % 8;
        break;
      case 11:
        m.DelayIn = 1 + next() % MostDelayTicks;
        break;
      case 12:
        m.RepeatIn = true;
        break;
      case 13:
        m.Silent = next() % 64;
        break;
      case 14:
        if (Intermission == 0) Intermission = 1;  // the map ends now
        break;
      case 15: {  // a forged batch to a model: the next two bytes its number, no events
        uint16_t seq = uint16_t(next() | next() << 8);
        m.Tainted = true;
        Receive(m, std::string({char(109), char(seq & 255), char(seq >> 8), char(0)}));
        break;
      }
    }
  }

  // A clean network until every model has caught up, and no more wins: every map message
  // holds the events back for the life of a late copy, and a map that ended sooner than
  // that would hold them again.
  for (TModel& m : Model) m.DropIn = m.DropOut = m.DelayIn = m.Silent = 0, m.RepeatIn = false;
  Config.ScoreLimit = 0;
  int ticks = 0;
  while (ticks++ < 2000 && !Settled()) Tick();  // two holds of late copies and more
  for (const TModel& m : Model) {
    if (!m.Connected || m.Tainted) continue;
    Check(m.Applied == m.Expected, "a client did not get every event emitted for it");
  }
  return 0;
}

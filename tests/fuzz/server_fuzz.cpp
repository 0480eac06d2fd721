// libFuzzer target for the server: long sessions of model clients and strangers against the
// server's handler and tick, with bots playing, maps changing, clients timing out and
// rejoining from the same address and port. Every datagram the server sends is parsed
// strictly (server_check.cpp), and after every step the slot table must be consistent.
//
// The model clients follow the client's rules on what reaches them (protocol.cpp: any
// snapshot connects, the update echoes the newest snapshot's tick and the batch number held,
// a batch is applied only above that number and while the map is held, a map message sets
// it), over a network the input makes lose, repeat and delay datagrams both ways (never
// longer than the server takes a late copy to live). The rule checked: a client never
// applies an event twice, never out of order and never one of another session, and once
// the network is clean it gets every event its session was queued. Each event is known by
// its session (a slot taken by one address and port, from its connect to its end) and its
// place in that session's queue, so that a late batch of an earlier session is told apart
// from the new session's. A model whose address the input forges, or to which it forges a
// batch, is left out of the check until it starts over (no server can tell its real
// datagrams from the forged).
//
// Input: three bytes of settings, then operations of an op byte (high nibble the kind, low
// nibble its parameters) and the bytes its kind takes, with explicit counts and delays; see
// Step below. There is no length limit of its own: scripts/fuzz runs it without libFuzzer's
// length control, so that inputs grow to thousands of ticks. Built and run by scripts/fuzz,
// which starts every run from the inputs in server-inputs/ as well, each of which once
// showed a fault: rejoin-late-batch (see RejoinFault), per-address-proofs (two players of one
// address with --per-address 1 join at once: both proofs were answered with a slot) and
// fresh-proof-slot (a wrong echo while a connect waits for its proof: the fresh proof named
// slot 0).
#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/hosting.h"
#include "net/packet.h"
#include "server.h"
#include "server_check.h"

namespace {

// After a rejoin from the same address and port: a late batch of the earlier session applied
// in the new, or a late map message of the earlier that made the client apply events of the
// new twice or pass over some. When every session's batch numbers started at 1,
// server-inputs/rejoin-late-batch showed it: a chat line's batch to a player is held up for
// 53 ticks while the player goes silent and restarts; the server times it out, the new
// session's map message sets its number to 0, and the old batch 1 is applied in the new.
constexpr const char* RejoinFault =
    "after a rejoin from the same address and port, a client applied a late batch of its "
    "earlier session, or a late map message of it made the client apply or pass over events "
    "of the new";

constexpr int Models = 4, Strangers = 6;
constexpr int MostDelayTicks = int(LateCopyTicks) - 7;
constexpr int MostTicksPerInput = 30000;  // a quarter of an hour; keeps one input under 3 s
constexpr size_t QueueLimit = 1024;       // delivery.cpp drops the oldest beyond this

std::vector<std::string> MapFiles;

sockaddr_in Address(uint32_t ip, uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(ip);
  a.sin_port = htons(port);
  return a;
}

// ---- sessions, as the server holds them --------------------------------------------------

struct TSession {
  sockaddr_in Peer;
  std::vector<std::string> Events;  // every event queued for it, in order
  bool Lossy = false;               // its queue overflowed: the server dropped events
};
std::vector<TSession> Sessions;  // a session's tag is its place here plus one

struct TTrack {
  uint32_t Tag = 0;  // the session holding the slot, 0 for none (free, a bot)
  uint16_t TopSeq = 0;
};
TTrack Track[MaxSlots + 1];

struct TDepth {
  uint32_t Ticks = 0, MapChanges = 0, Rejoins = 0, Wraps = 0, Bytes = 0;
};
TDepth Now, Most;

bool HadSessionAt(const sockaddr_in& peer) {
  for (const TSession& s : Sessions)
    if (SameAddress(s.Peer, peer)) return true;
  return false;
}

// Follows the slot table: a human slot that is new, or taken by another peer, is a new
// session. Called from every hook and after every step, so that no free-and-take between
// two calls goes unseen (a slot is taken only by a connect, one datagram).
void SyncTracks() {
  for (int i = 1; i <= MaxSlots; ++i) {
    const TSlot& s = Slots[i];
    TTrack& t = Track[i];
    if (!s.Used || s.Bot) {
      t = TTrack{};
      continue;
    }
    if (t.Tag != 0 && SameAddress(Sessions[t.Tag - 1].Peer, s.Peer)) continue;
    if (HadSessionAt(s.Peer)) ++Now.Rejoins;
    Sessions.push_back(TSession{s.Peer, {}, false});
    t = TTrack{uint32_t(Sessions.size()), 0};
  }
}

int SlotOf(const sockaddr_in& peer) {
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && !Slots[i].Bot && SameAddress(Slots[i].Peer, peer)) return i;
  return 0;
}

// One datagram from the server, with what the target knew of it when it was sent: its
// session, and for a batch the place of its first event in that session, for a map message
// the place of the first event it leaves to later batches.
struct TSent {
  sockaddr_in To;
  std::string D;
  uint32_t Tag = 0, First = 0;
};
std::vector<TSent> Outbox;

void OnSend(const sockaddr_in& to, const uint8_t* data, int len) {
  SyncTracks();
  TSent s{to, std::string(reinterpret_cast<const char*>(data), size_t(len))};
  const int slot = SlotOf(to);
  if (slot != 0 && len >= 4 && (data[0] == 108 || data[0] == 109)) {
    const TDelivery& d = Slots[slot].Delivery;
    TTrack& t = Track[slot];
    s.Tag = t.Tag;
    // Whatever has not left in a batch yet; a map message goes only with nothing in flight.
    s.First = uint32_t(Sessions[t.Tag - 1].Events.size() - d.Queue.size() - d.InFlight.size());
    const int at = data[0] == 108 ? 2 : 1;
    const uint16_t seq = uint16_t(data[at] | data[at + 1] << 8);
    if (data[0] == 109) {
      if (seq < t.TopSeq) ++Now.Wraps;
      t.TopSeq = seq;
    }
  }
  Outbox.push_back(std::move(s));
}

void OnQueued(int slot, const std::string& event) {
  SyncTracks();
  TSession& s = Sessions[Track[slot].Tag - 1];
  s.Events.push_back(event);
  if (Slots[slot].Delivery.Queue.size() >= QueueLimit) s.Lossy = true;
}

// ---- model clients ------------------------------------------------------------------------

struct TLate {
  int At;  // the step tick it arrives
  TSent S;
};

struct TModel {
  sockaddr_in Addr;
  bool Active = false;     // wants to play: connects until it is in
  bool Connected = false;  // took a snapshot
  uint16_t Tick = 0, EventSeq = 0;
  uint8_t MapId = 0, ServerMapId = 0;
  // For each session whose map message it took, the place of the next event it may apply;
  // Latest is the newest such session.
  std::map<uint32_t, uint32_t> Next;
  uint32_t Latest = 0;
  bool TookOldMap = false;  // a late map message of an earlier session set its number
  bool Tainted = false;
  int DropIn = 0, DropOut = 0, Silent = 0, RepeatIn = 0, RepeatOut = 0;
  int DelayInCount = 0, DelayIn = 0, DelayOutCount = 0, DelayOut = 0;
  uint8_t Action = 0;
  int Ticks = 0;
  std::vector<TLate> Late;                           // datagrams on their way to it
  std::vector<std::pair<int, std::string>> LateOut;  // and from it
  // As the client's ResetSession, on a reconnect message or a restart of the program.
  void Restart() {
    Connected = false;
    Tick = EventSeq = 0;
    MapId = ServerMapId = 0;
    Next.clear();
    Latest = 0;
    TookOldMap = false;
    Tainted = false;
  }
};

TModel Model[Models];
int StepTick = 0;

// A check of what a client applied; after a late map message of an earlier session its
// failure is that of the rejoin.
void Expect(const TModel& m, bool ok, const char* what) {
  if (!ok) Fail(m.TookOldMap ? RejoinFault : what);
}

// The client's rules on one datagram from the server.
void Receive(TModel& m, const TSent& s) {
  const std::string& d = s.D;
  const uint8_t code = uint8_t(d[0]);
  if (!m.Active) return;
  if (code == 110) {
    m.Tick = uint16_t(uint8_t(d[1]) | uint8_t(d[2]) << 8);
    m.ServerMapId = uint8_t(d[3]);
    m.Connected = true;
    return;
  }
  if (!m.Connected) return;
  if (code == 108) {
    m.MapId = uint8_t(d[1]);
    m.EventSeq = uint16_t(uint8_t(d[2]) | uint8_t(d[3]) << 8);
    if (s.Tag == 0) m.Tainted = true;  // no session sent it: forged
    if (m.Tainted) return;
    if (s.Tag < m.Latest) {
      m.TookOldMap = true;  // what the client then applies shows whether it mattered
      return;
    }
    m.Latest = s.Tag;
    auto [it, fresh] = m.Next.try_emplace(s.Tag, s.First);
    if (!fresh && !Sessions[s.Tag - 1].Lossy)
      Expect(m, s.First <= it->second, "a map message passed over events the client never applied");
  } else if (code == 109) {
    if (d.size() < 3) return;
    const uint16_t seq = uint16_t(uint8_t(d[1]) | uint8_t(d[2]) << 8);
    if (m.MapId != m.ServerMapId || seq <= m.EventSeq) return;
    m.EventSeq = seq;
    TParse r{d};
    r.Word();
    std::vector<std::string> events;
    const int n = d.size() > 3 ? r.Byte() : 0;
    for (int i = 0; i < n && r.P < d.size(); ++i) events.push_back(r.Str());
    if (s.Tag == 0) m.Tainted = true;
    if (m.Tainted) return;
    if (s.Tag < m.Latest) Fail(RejoinFault);
    auto it = m.Next.find(s.Tag);
    Expect(m, it != m.Next.end(),
           m.Latest == 0 ? "a client applied a batch before it held a map message"
                         : "a client applied a batch of a session it holds no map of");
    const TSession& session = Sessions[s.Tag - 1];
    if (session.Lossy) return;
    Expect(m, s.First >= it->second, "a client applied an event twice");
    Expect(m, s.First == it->second, "a client applied events out of order, passing over some");
    for (size_t i = 0; i < events.size(); ++i)
      Check(s.First + i < session.Events.size() && events[i] == session.Events[s.First + i],
            "a batch holds other events than were queued for its session");
    it->second += uint32_t(events.size());
  } else if (code == 111) {
    m.Restart();
  }
}

void Hand(const sockaddr_in& from, const std::string& d) {
  PacketReset();
  const size_t n = std::min<size_t>(d.size(), PacketSize);
  for (size_t i = 0; i < n; ++i) Packet[1 + i] = uint8_t(d[i]);
  ServerHandleDatagram(int(n), from);
  SyncTracks();
}

std::string Word(uint16_t w) {
  return {char(w & 255), char(w >> 8)};
}

void Send(TModel& m, const std::string& d) {
  if (m.DropOut > 0) {
    --m.DropOut;
    return;
  }
  if (m.DelayOutCount > 0) {
    --m.DelayOutCount;
    m.LateOut.emplace_back(StepTick + m.DelayOut, d);
    return;
  }
  Hand(m.Addr, d);
  if (m.RepeatOut > 0) {
    --m.RepeatOut;
    m.LateOut.emplace_back(StepTick + 1 + int(d.size() % 5), d);
  }
}

// What a model client sends in one tick.
void Speak(TModel& m) {
  ++m.Ticks;
  if (!m.Active) return;
  if (m.Silent > 0) {
    --m.Silent;
    return;
  }
  if (!m.Connected) {
    if (m.Ticks % 33 == 1)
      Send(m,
           std::string({char(102), char(24), char(2)}) + "M" + char('0' + (&m - Model)) + char(0));
    return;
  }
  const uint8_t action = m.MapId != m.ServerMapId ? 15 : m.Action;
  m.Action = 0;
  Send(m, char(104) + Word(m.Tick) + Word(uint16_t(m.Ticks % 360)) + char(action) + Word(0) +
              Word(0) + Word(m.EventSeq));
}

// Hands everything the server sent in this step to its addressee, through each model's
// faults, after checking it; then what is due of the late copies both ways.
void Deliver() {
  std::vector<TSent> sent;
  sent.swap(Outbox);
  for (const TSent& s : sent) {
    CheckMessage(s.To, s.D);
    for (TModel& m : Model) {
      if (!SameAddress(m.Addr, s.To)) continue;
      if (m.DropIn > 0) {
        --m.DropIn;
        continue;
      }
      if (m.DelayInCount > 0) {
        --m.DelayInCount;
        m.Late.push_back(TLate{StepTick + m.DelayIn, s});
        continue;
      }
      Receive(m, s);
      if (m.RepeatIn > 0) {
        --m.RepeatIn;
        m.Late.push_back(TLate{StepTick + 1 + int(s.D.size() % 7), s});
      }
    }
  }
  for (TModel& m : Model) {
    for (size_t i = 0; i < m.Late.size();) {
      if (m.Late[i].At > StepTick) {
        ++i;
        continue;
      }
      TSent s = m.Late[i].S;
      m.Late.erase(m.Late.begin() + long(i));
      Receive(m, s);
    }
    for (size_t i = 0; i < m.LateOut.size();) {
      if (m.LateOut[i].first > StepTick) {
        ++i;
        continue;
      }
      std::string d = m.LateOut[i].second;
      m.LateOut.erase(m.LateOut.begin() + long(i));
      Hand(m.Addr, d);
    }
  }
}

void Tick() {
  ++StepTick;
  ++Now.Ticks;
  const uint8_t map = CurrentMapId;
  ServerTick();
  SyncTracks();
  if (CurrentMapId != map) ++Now.MapChanges;
  Deliver();
  for (TModel& m : Model) Speak(m);
  CheckSlots();
}

// The model's session, if the server holds one for its address.
uint32_t LiveTag(const TModel& m) {
  const int slot = SlotOf(m.Addr);
  return slot == 0 ? 0 : Track[slot].Tag;
}

// Whether the model is one the completeness check holds to, and has caught up.
bool Checked(const TModel& m) {
  return m.Active && m.Connected && !m.Tainted && LiveTag(m) != 0 &&
         !Sessions[LiveTag(m) - 1].Lossy;
}
bool CaughtUp(const TModel& m) {
  const auto it = m.Next.find(LiveTag(m));
  return it != m.Next.end() && it->second == Sessions[it->first - 1].Events.size();
}

std::string Bytes(const uint8_t* data, size_t size, size_t& at, size_t n) {
  n = std::min(n, size - at);
  std::string s(reinterpret_cast<const char*>(data + at), n);
  at += n;
  return s;
}

void PrintDepth() {
  std::fprintf(stderr,
               "server_fuzz: deepest input: %u ticks, %u map changes, %u rejoins, %u "
               "batch-number wraps, %u bytes\n",
               Most.Ticks, Most.MapChanges, Most.Rejoins, Most.Wraps, Most.Bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("vorlen-server-fuzz-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Two small arenas where bots meet at once (many events), then the shipped maps.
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
  for (const std::string& f : ExpandMapList("maps")) MapFiles.push_back(f);
  ServerSendHook = OnSend;
  EventQueuedHook = OnQueued;
  std::atexit(PrintDepth);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  // Settings: bots, score limit, player slots, the rotation (from the maps loaded at start),
  // seed and time-out.
  const uint8_t a = data[0], b = data[1], c = data[2];
  TServerConfig config;
  const size_t first = (a >> 5) % MapFiles.size();
  for (size_t i = 0; i < 1 + (c & 3) && i < MapFiles.size(); ++i)
    config.MapFiles.push_back(MapFiles[(first + i) % MapFiles.size()]);
  config.Bots = a & 3;
  config.ScoreLimit = uint8_t(1 + (a >> 2 & 3));
  config.MaxPlayers = (a & 16) ? 6 : MaxSlots;
  config.Seed = 1 + b;
  config.TimeoutSeconds = 1 + (c >> 2 & 1);
  config.PerAddress = 1 + (c >> 3 & 3);
  config.RespawnTicks = 5;
  config.IntermissionTicks = 4;
  config.Quiet = true;
  Outbox.clear();
  Sessions.clear();
  for (TTrack& t : Track) t = TTrack{};
  Now = TDepth{};
  Now.Bytes = uint32_t(size);
  StepTick = 0;
  // Two models share an address; each has a port of its own.
  for (int k = 0; k < Models; ++k) {
    Model[k] = TModel{};
    Model[k].Addr = Address(0x7f000001 + uint32_t(k >> 1), uint16_t(35500 + k));
  }
  if (!ServerInit(config)) Fail("no map");
  SyncTracks();

  size_t at = 3;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
  while (at < size && Now.Ticks < MostTicksPerInput) {
    const uint8_t op = next();
    const int p = op & 15, q = p >> 2;
    TModel& m = Model[p & 3];
    switch (op >> 4) {
      case 0: {  // ticks: 1 + a count of up to 1023
        const int n = 1 + (q << 8 | next());
        for (int i = 0; i < n && Now.Ticks < MostTicksPerInput; ++i) Tick();
        break;
      }
      case 1: {  // the next count updates of the model wait that many ticks
        m.DelayOutCount = 1 + next() % 16;
        m.DelayOut = 1 + next() % MostDelayTicks;
        break;
      }
      case 2:
      case 3: {  // a stranger's datagram, its length first
        const std::string d = Bytes(data, size, at, next());
        Hand(Address(0x7f000002 + uint32_t(p % 3), uint16_t(1 + p % Strangers)), d);
        break;
      }
      case 4: {  // a forged datagram from a model's address
        const std::string d = Bytes(data, size, at, next());
        m.Tainted = true;
        Hand(m.Addr, d);
        break;
      }
      case 5:  // the player wants to play
        m.Active = true;
        break;
      case 6:  // leaves: says so, vanishes, restarts at once, restarts after a silence
        if (q == 0 && m.Active && m.Connected) Send(m, std::string(1, char(103)));
        m.Active = q >= 2;
        m.Silent = q == 3 ? 4 * next() : 0;
        m.Restart();
        break;
      case 7: {  // a chat line
        const std::string text = Bytes(data, size, at, next() % 100);
        if (m.Active && m.Connected) Send(m, std::string({char(105), char(text.size())}) + text);
        break;
      }
      case 8:
        m.Action = uint8_t(q == 0 ? 10 : q == 1 ? 11 : 1 + next() % 5);
        break;
      case 9:  // the next count datagrams to it are lost, or it loses what it sends
        (q & 1 ? m.DropOut : m.DropIn) += 1 + next();
        break;
      case 10: {  // the next count datagrams to it wait that many ticks
        m.DelayInCount = 1 + next() % 16;
        m.DelayIn = 1 + (next() | next() << 8) % MostDelayTicks;
        break;
      }
      case 11:  // copies of the next count datagrams to it, or from it
        (q & 1 ? m.RepeatOut : m.RepeatIn) += 1 + next() % 16;
        break;
      case 12:
        m.Silent = next();
        break;
      case 13:
        if (q == 0 && Intermission == 0) Intermission = 1;  // the map is won now
        if (q == 1) {
          bool quit = false;
          ConsoleCommand("map next", quit);
        }
        if (q == 2) {  // a status query, answered as the server would
          const std::string challenge = Bytes(data, size, at, 4);
          Hand(m.Addr, char(120) + challenge);
          const uint8_t ch[4] = {1, 2, 3, 4};
          CheckStatusAnswer(EncodeStatusAnswer(ch, CurrentStatus()));
        }
        if (q == 3) {  // the console kicks the model's player
          const int slot = SlotOf(m.Addr);
          bool quit = false;
          if (slot != 0) ConsoleCommand("kick " + std::to_string(slot), quit);
        }
        break;
      case 14: {  // an update from the model's address with the given echo, action, number
        const uint16_t echo = uint16_t(next() | next() << 8), seq = uint16_t(next() | next() << 8);
        m.Tainted = true;
        Hand(m.Addr, char(104) + Word(echo) + Word(0) + char(q == 1 ? 15 : 0) + Word(0) + Word(0) +
                         Word(seq));
        break;
      }
      case 15: {
        if (q == 0) {  // a forged batch to a model: its number, no events
          const uint16_t seq = uint16_t(next() | next() << 8);
          m.Tainted = true;
          Receive(
              m, TSent{m.Addr, std::string({char(109), char(seq & 255), char(seq >> 8), char(0)})});
          break;
        }
        // The batch numbers of an in-step model jump to near the wrap, on both sides, as
        // if that many empty batches had gone; long sessions reach it without days of ticks.
        const int slot = SlotOf(m.Addr);
        const uint16_t to = uint16_t(65535 - next());
        if (slot == 0 || !m.Connected || m.Tainted) break;
        TDelivery& d = Slots[slot].Delivery;
        if (!d.MapConfirmed || d.InFlightOpen || d.Stray || m.EventSeq != d.LastSeq ||
            to <= d.LastSeq || m.Latest != Track[slot].Tag || !m.Late.empty())
          break;
        d.LastSeq = m.EventSeq = to;
        Track[slot].TopSeq = to;
        break;
      }
    }
    SyncTracks();
    CheckSlots();
  }

  // A clean network until every model has caught up, and no more wins: every map message
  // holds the events back for the life of a late copy, and a map that ended sooner than
  // that would hold them again.
  for (TModel& m : Model) {
    m.DropIn = m.DropOut = m.Silent = m.RepeatIn = m.RepeatOut = 0;
    m.DelayInCount = m.DelayOutCount = 0;
  }
  Config.ScoreLimit = 0;
  for (int ticks = 0; ticks < 600 + 4 * int(LateCopyTicks); ++ticks) {
    bool settled = true;
    for (const TModel& m : Model) settled = settled && (!Checked(m) || CaughtUp(m));
    if (settled) break;
    Tick();
  }
  for (TModel& m : Model)
    Expect(m, !Checked(m) || CaughtUp(m), "a client did not get every event queued for it");
  Most.Ticks = std::max(Most.Ticks, Now.Ticks);
  Most.MapChanges = std::max(Most.MapChanges, Now.MapChanges);
  Most.Rejoins = std::max(Most.Rejoins, Now.Rejoins);
  Most.Wraps = std::max(Most.Wraps, Now.Wraps);
  Most.Bytes = std::max(Most.Bytes, Now.Bytes);
  return 0;
}

// The wire: the UDP socket, the datagrams clients send and the map messages, event batches
// and snapshots they are sent; and the slot table that identifies them. Single-threaded:
// every message is built or parsed in the one packet buffer from start to end before the
// next one.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "hosting.h"
#include "maps.h"
#include "match.h"
#include "net/events.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "net/rle.h"
#include "server.h"
#include "settings.h"

TSlot Slots[MaxSlots + 1];
int ServerSocket = -1;

namespace {

constexpr size_t MaxBatchBytes = 4000;
constexpr size_t MaxQueuedEvents = 1024;

std::string PeerText(const sockaddr_in& peer) {
  char buf[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &peer.sin_addr, buf, sizeof buf);
  return std::string(buf) + ":" + std::to_string(ntohs(peer.sin_port));
}

bool SamePeer(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

int FindSlot(const sockaddr_in& peer) {
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && !Slots[i].Bot && SamePeer(Slots[i].Peer, peer)) return i;
  return 0;
}

void SendTo(const sockaddr_in& peer) {
  if (ServerSocket < 0) return;
  sendto(ServerSocket, &Packet[1], PacketPos - 1, 0, reinterpret_cast<const sockaddr*>(&peer),
         sizeof peer);
}

void SendCode(const sockaddr_in& peer, uint8_t code) {
  PacketReset();
  WriteByte(code);
  SendTo(peer);
}

void FreeSlotState(int slot) {
  Slots[slot] = TSlot{};
}

// The cell rows as the map file has them: the border is repaired by each side itself, after
// it has numbered the pickups that lie on it.
void WriteMapMessage(int slot) {
  TSlot& s = Slots[slot];
  // The client restarts its event numbering with this message; a batch it has not applied
  // goes back into the queue and is sent again under a new number once the map is in.
  if (s.InFlightSeq != 0) {
    s.Queue.insert(s.Queue.begin(), s.InFlight.begin(), s.InFlight.end());
    s.InFlight.clear();
    s.InFlightSeq = 0;
  }
  s.BatchSeq = 0;
  const TMapFile& map = Rotation[MapIndex];
  PacketReset();
  WriteByte(msgMap);
  WriteByte(CurrentMapId);
  WriteWord(s.BatchSeq);
  WriteString(map.Name);
  for (const std::string& row : map.Rows) WriteString(RleEncode(row));
  WriteByte(Config.ScoreLimit);
  WriteByte(TeamPlay ? 1 : 0);
  std::vector<TRosterEntry> roster = MapRoster(slot);
  WriteByte(uint8_t(roster.size()));
  for (const TRosterEntry& r : roster) {
    WriteByte(r.Slot);
    WriteByte(r.Team);
    WriteString(r.Name);
  }
  SendTo(s.Peer);
  s.MapSentTick = TickWord;
  s.MapSentId = CurrentMapId;
  s.MapSentAt = TickCount;
}

void SendEvents(int slot) {
  TSlot& s = Slots[slot];
  if (!s.MapConfirmed) return;
  if (s.InFlightSeq == 0 && !s.Queue.empty()) {
    if (s.BatchSeq == 65535) {
      // The numbers have run out on this map: a fresh map message restarts them.
      s.MapConfirmed = false;
      WriteMapMessage(slot);
      return;
    }
    size_t n = 0, bytes = 0;
    while (n < s.Queue.size() && n < MaxEventsPerBatch &&
           bytes + s.Queue[n].size() + 1 <= MaxBatchBytes)
      bytes += s.Queue[n++].size() + 1;
    s.InFlight.assign(s.Queue.begin(), s.Queue.begin() + long(n));
    s.Queue.erase(s.Queue.begin(), s.Queue.begin() + long(n));
    s.InFlightSeq = ++s.BatchSeq;
  }
  if (s.InFlightSeq == 0) return;
  PacketReset();
  WriteByte(msgEvents);
  WriteWord(s.InFlightSeq);
  WriteByte(uint8_t(s.InFlight.size()));
  for (const std::string& e : s.InFlight) WriteString(e);
  SendTo(s.Peer);
}

// The players and pickups come from the frame that every client of this tick is sent (and
// that a recording keeps), the own block from the slot.
void SendSnapshot(int slot, const TFrame& frame) {
  const TSlot& self = Slots[slot];
  PacketReset();
  WriteByte(msgSnapshot);
  WriteWord(frame.Tick);
  WriteByte(CurrentMapId);
  WriteByte(uint8_t(frame.Players.size()));
  for (const TFramePlayer& p : frame.Players) {
    WriteByte(p.Slot);
    WriteByte(p.State);
    WriteByte(p.Ping);
    if (p.State >= 2) WriteByte(p.Frags);
    if (p.State >= 3) {
      WriteWord(p.X);
      WriteWord(p.Y);
      WriteWord(p.Angle);
    }
    if (p.State == 4) WriteByte(p.Weapon);
  }
  int present = 0;
  for (int i = 0; i < 64; ++i) present += int(frame.Items >> i & 1);
  WriteByte(uint8_t(present));
  for (int i = 0; i < 64; ++i)
    if (frame.Items >> i & 1) WriteByte(uint8_t(i + 1));
  WriteByte(uint8_t(slot));
  WriteByte(self.Health);
  WriteByte(self.Armor);
  WriteByte(self.Ammo[0]);
  WriteByte(self.Ammo[1]);
  WriteByte(self.Weapon);
  SendTo(self.Peer);
}

void HandleConnect(const sockaddr_in& peer) {
  uint8_t version = ReadByte();
  std::string name = ReadString();
  uint8_t team = std::min<uint8_t>(ReadByte(), 3);
  if (version != ProtocolVersion) {
    PacketReset();
    WriteByte(msgWrongVersion);
    WriteByte(ProtocolVersion);
    SendTo(peer);
    ServerLog(PeerText(peer) + " speaks protocol " + std::to_string(version) + ", refused");
    return;
  }
  int slot = FindSlot(peer);
  if (slot != 0) {  // a retry: the first snapshot has not reached it yet
    Slots[slot].LastHeard = TickCount;
    return;
  }
  if (RefusedAddress(peer)) {  // kicked a moment ago; "server full" is what a client shows
    SendCode(peer, msgServerFull);
    ServerLog(PeerText(peer) + " refused: kicked");
    return;
  }
  if (name.size() > 32) name.resize(32);
  slot = FreeSlot();
  if (slot == 0) slot = MakeRoomForHuman(team, name);
  if (slot == 0) {
    SendCode(peer, msgServerFull);
    ServerLog(PeerText(peer) + " refused: server full");
    return;
  }
  if (name.empty()) name = "Player" + std::to_string(slot);
  TSlot& s = Slots[slot];
  s = TSlot{};
  s.Used = true;
  s.Peer = peer;
  s.Name = name;
  s.AskedTeam = team;
  s.Team = SideFor(team, slot);
  s.LastHeard = TickCount;
  if (Replaying()) {  // a watcher of a recording
    s.State = psSpectator;
    s.Health = 100;
    s.Weapon = 1;
  } else {
    SpawnPlayer(slot);
  }
  BroadcastEvent(Event(evConnected, {uint8_t(slot), s.Team}, name));
  ServerLog(Printable(name) + " connected from " + PeerText(peer) + " into slot " +
            std::to_string(slot));
}

void HandleUpdate(int slot) {
  TSlot& s = Slots[slot];
  uint16_t echo = ReadWord();
  uint16_t angle = ReadWord();
  uint8_t action = ReadByte();
  uint16_t mx = ReadWord();
  uint16_t my = ReadWord();
  uint16_t seq = ReadWord();
  uint16_t lag = uint16_t(TickWord - echo);
  if (lag < 1000) s.Ping = uint8_t(std::min(253, (lag * TickMs + 16) / 33));
  if (s.InFlightSeq != 0 && seq >= s.InFlightSeq) {
    s.InFlight.clear();
    s.InFlightSeq = 0;
  }
  s.AckSeq = seq;
  // An update that answers a snapshot sent after the last map message, without asking for
  // the map, shows that the client holds the map; its event number then has to be the map
  // message's 0. A client that kept the map but not the message (a fresh numbering for the
  // same map) gets the message again.
  if (!s.MapConfirmed && action != 15 && s.MapSentId == CurrentMapId &&
      int16_t(echo - s.MapSentTick) >= 0) {
    if (seq == 0)
      s.MapConfirmed = true;
    else
      s.MapWanted = true;
  }
  if (action == 15) s.MapWanted = true;
  TPlayerInput input{angle, action == 10, uint8_t(action >= 1 && action <= 5 ? action : 0), mx, my};
  if (action == 11 && Replaying()) return;  // a recording has no game to join
  if (action == 11) {                       // no move in the update that changes sides
    input.X = s.X;
    input.Y = s.Y;
    ApplyInput(slot, input);
    ToggleSpectator(slot);
    return;
  }
  ApplyInput(slot, input);
}

}  // namespace

std::string Printable(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (uint8_t(c) < 32 || uint8_t(c) == 127) c = '?';
  return out;
}

int UsedSlots() {
  int n = 0;
  for (int i = 1; i <= MaxSlots; ++i) n += Slots[i].Used;
  return n;
}

int FreeSlot() {
  if (Replaying()) return ReplayFreeSlot();
  if (UsedSlots() >= Config.MaxPlayers) return 0;
  for (int i = 1; i <= MaxSlots; ++i)
    if (!Slots[i].Used) return i;
  return 0;
}

std::string Event(uint8_t kind, std::initializer_list<uint8_t> bytes, const std::string& text) {
  std::string e(1, char(kind));
  for (uint8_t b : bytes) e += char(b);
  return e + text;
}

void QueueEvent(int slot, const std::string& event) {
  TSlot& s = Slots[slot];
  // A client that never takes its map never acknowledges: keep only the newest lines.
  if (s.Queue.size() >= MaxQueuedEvents) s.Queue.erase(s.Queue.begin());
  s.Queue.push_back(event);
}

void BroadcastEvent(const std::string& event) {
  OnBroadcast(event);
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && !Slots[i].Bot) QueueEvent(i, event);
}

uint16_t ServerOpen() {
  ServerSocket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (ServerSocket < 0) {
    ServerLog(std::string("Cannot open a UDP socket: ") + std::strerror(errno));
    return 0;
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(Config.Port);
  if (bind(ServerSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ServerLog("Cannot listen on UDP port " + std::to_string(Config.Port) + ": " +
              std::strerror(errno));
    ServerClose();
    return 0;
  }
  socklen_t len = sizeof addr;
  getsockname(ServerSocket, reinterpret_cast<sockaddr*>(&addr), &len);
  return ntohs(addr.sin_port);
}

void ServerClose() {
  if (ServerSocket >= 0) close(ServerSocket);
  ServerSocket = -1;
}

void ServerPoll() {
  while (ServerSocket >= 0) {
    PacketReset();
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t n = recvfrom(ServerSocket, &Packet[1], PacketSize, MSG_TRUNC,
                         reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
      // A refused earlier send is reported here; anything else ends the draining.
      if (errno == EINTR || errno == ECONNREFUSED) continue;
      return;
    }
    if (n == 0 || n > PacketSize || from.sin_family != AF_INET) continue;
    ServerHandleDatagram(int(n), from);
  }
}

void ServerHandleDatagram(int len, const sockaddr_in& peer) {
  if (len <= 0) return;
  PacketPos = 1;
  uint8_t code = ReadByte();
  if (code == msgStatusQuery) {
    AnswerStatusQuery(len, peer, uint64_t(TickCount) * TickMs);
    return;
  }
  if (code == msgConnect) {
    HandleConnect(peer);
    return;
  }
  int slot = FindSlot(peer);
  if (code == msgDisconnect) {
    if (slot == 0) return;
    BroadcastEvent(Event(evDisconnected, {uint8_t(slot)}));
    ServerLog(Printable(Slots[slot].Name) + " disconnected");
    FreeSlotState(slot);
    return;
  }
  if (code != msgUpdate && code != msgChat) return;
  if (slot == 0) {  // the address is not, or no longer, in the game
    SendCode(peer, msgReconnect);
    return;
  }
  Slots[slot].LastHeard = TickCount;
  if (code == msgUpdate) {
    HandleUpdate(slot);
    return;
  }
  std::string text = ReadString();
  if (text.size() > 80) text.resize(80);
  BroadcastEvent(Event(evChat, {uint8_t(slot)}, text));
  ServerLog(Printable(Slots[slot].Name) + ": " + Printable(text));
}

bool DropIfSilent(int slot) {
  TSlot& s = Slots[slot];
  uint32_t timeoutTicks = uint32_t(Config.TimeoutSeconds) * 1000 / TickMs;
  if (s.Bot || TickCount - s.LastHeard <= timeoutTicks) return false;
  BroadcastEvent(Event(evTimeout, {uint8_t(slot)}));
  ServerLog(Printable(s.Name) + " timed out");
  FreeSlotState(slot);
  return true;
}

void SendToClients(const TFrame& frame) {
  for (int i = 1; i <= MaxSlots; ++i) {
    TSlot& s = Slots[i];
    if (!s.Used || s.Bot) continue;
    if (s.MapWanted && (s.MapSentId != CurrentMapId || TickCount - s.MapSentAt >= 2)) {
      WriteMapMessage(i);
      s.MapConfirmed = false;
    }
    s.MapWanted = false;
    SendEvents(i);
    SendSnapshot(i, frame);
  }
}

void RemoveFromGame(int slot) {
  if (!Slots[slot].Bot) SendCode(Slots[slot].Peer, msgReconnect);
  BroadcastEvent(Event(evDisconnected, {uint8_t(slot)}));
  FreeSlotState(slot);
}

void ServerShutdown() {
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && !Slots[i].Bot) SendCode(Slots[i].Peer, msgReconnect);
  ServerClose();
}

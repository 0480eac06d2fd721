// The wire's messages: the datagrams clients send, checked for their exact shape, and the
// snapshots they are sent (their map messages and event batches are delivery.cpp's, the
// socket is socket.cpp's);
// a client is known by its address in the slot table. Single-threaded:
// every message is built or parsed in the one packet buffer from start to end before the
// next one.
#include "wire/wire.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>

#include "base/slots.h"
#include "game/match.h"
#include "net/events.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "status/query.h"
#include "wire/delivery.h"
#include "wire/guard.h"

namespace {

// Datagrams drained in one call: under a flood the tick still comes round on time.
constexpr int MostDatagramsPerPoll = 2048;
constexpr size_t MaxNameBytes = 32, MaxChatBytes = 80;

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

// The short answers go out of a buffer of their own, so that a refusal touches nothing else.
void SendCode(const sockaddr_in& peer, uint8_t code) {
  SendBytes(peer, &code, 1);
}

int PlayersFrom(const sockaddr_in& peer) {
  int n = 0;
  for (int i = 1; i <= MaxSlots; ++i)
    n += Slots[i].Used && !Slots[i].Bot && Slots[i].Peer.sin_addr.s_addr == peer.sin_addr.s_addr;
  return n;
}

// A text of the network without its NUL bytes, which no name or chat line can show, and cut
// to the longest the client allows.
std::string TextField(std::string text, size_t most) {
  std::erase(text, '\0');
  if (text.size() > most) text.resize(most);
  return text;
}

void FreeSlotState(int slot) {
  Slots[slot] = TSlot{};
}

// The players and pickups come from the frame that every client of this tick is sent (and
// that a recording keeps), the own block from the slot.
void SendSnapshot(int slot, const TFrame& frame) {
  const TSlot& self = Slots[slot];
  PacketReset();
  WriteByte(msgSnapshot);
  WriteWord(frame.Tick);
  WriteByte(self.Delivery.ShownMapId);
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
  SendToPeer(self.Peer);
}

// Packet holds a connect of the right length for protocol 24, or one of another version.
void HandleConnect(const sockaddr_in& peer) {
  const uint8_t version = Packet[2];
  if (version == ProtocolVersion) {
    int slot = FindSlot(peer);
    if (slot != 0) {  // a retry: the first snapshot has not reached it yet
      Slots[slot].LastHeard = TickCount;
      return;
    }
  }
  if (!MayAnswer(peer)) {
    CountRefusal(peer, rfUnanswered);
    return;
  }
  if (version != ProtocolVersion) {
    const uint8_t answer[2] = {msgWrongVersion, ProtocolVersion};
    SendBytes(peer, answer, 2);
    CountRefusal(peer, rfVersion);
    return;
  }
  if (PlayersFrom(peer) >= Config.PerAddress) {
    SendCode(peer, msgServerFull);
    CountRefusal(peer, rfAddress);
    return;
  }
  if (KickedAddress(peer)) {  // kicked a moment ago; "server full" is what a client shows
    SendCode(peer, msgServerFull);
    CountRefusal(peer, rfKicked);
    return;
  }
  PacketPos = 3;
  std::string name = TextField(ReadString(), MaxNameBytes);
  uint8_t team = std::min<uint8_t>(ReadByte(), 3);
  int slot = FreeSlot();
  if (slot == 0) slot = MakeRoomForHuman(team, name);
  if (slot == 0) {
    SendCode(peer, msgServerFull);
    CountRefusal(peer, rfFull);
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
  if (ServingReplay()) {  // a watcher of a recording
    s.State = psSpectator;
    s.Health = 100;
    s.Weapon = 1;
  } else {
    SpawnPlayer(slot);
  }
  BroadcastEvent(Event(evConnected, {uint8_t(slot), s.Team}, name));
  ServerLog(Printable(name) + " connected from " + PeerText(peer) + " into slot " +
            std::to_string(slot));
  if (!ServingReplay()) EvenSidesForHuman();
}

void HandleUpdate(int slot) {
  TSlot& s = Slots[slot];
  uint16_t echo = ReadWord();
  uint16_t angle = ReadWord();
  uint8_t action = ReadByte();
  uint16_t mx = ReadWord();
  uint16_t my = ReadWord();
  uint16_t seq = ReadWord();
  // A late copy of an older update would move the player back or switch sides twice.
  if (!TakeUpdate(slot, echo, action, seq)) return;
  uint16_t lag = uint16_t(TickWord - echo);
  if (lag < 1000) s.Ping = uint8_t(std::min(253, (lag * TickMs + 16) / 33));
  TPlayerInput input{angle, action == 10, uint8_t(action >= 1 && action <= 5 ? action : 0), mx, my};
  if (action == 11 && ServingReplay()) return;  // a recording has no game to join
  if (action == 11) {                       // no move in the update that changes sides
    input.X = s.X;
    input.Y = s.Y;
    ApplyInput(slot, input);
    ToggleSpectator(slot);
    return;
  }
  ApplyInput(slot, input);
}

void HandleChat(int slot) {
  if (!MayChat(slot)) return;
  PacketPos = 2;
  std::string text = TextField(ReadString(), MaxChatBytes);
  BroadcastEvent(Event(evChat, {uint8_t(slot)}, text));
  ServerLog(Printable(Slots[slot].Name) + ": " + Printable(text));
}

// Whether a datagram has exactly the length its code calls for: a field cut short or bytes
// left over make the whole message malformed. A connect of another protocol version may
// have any shape of its own; it is only answered.
bool WellFormed(int len) {
  switch (Packet[1]) {
    case msgConnect:
      return len >= 2 && (Packet[2] != ProtocolVersion || (len >= 4 && len == 4 + Packet[3]));
    case msgDisconnect:
      return len == 1;
    case msgUpdate:
      return len == 12;
    case msgChat:
      return len >= 2 && len == 2 + Packet[2];
    default:
      return false;
  }
}

}  // namespace

void ServerPoll() {
  for (int taken = 0; ServerSocket >= 0 && taken < MostDatagramsPerPoll; ++taken) {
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
  if (len <= 0 || len > PacketSize) return;
  if (Packet[1] == msgStatusQuery) {  // its own shape and its own allowance
    StatusQueryArrived(len, peer, uint64_t(TickCount) * TickMs);
    return;
  }
  if (!WellFormed(len)) return;
  PacketPos = 1;
  uint8_t code = ReadByte();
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
  if (slot == 0) {  // the address is not, or no longer, in the game
    if (MayRemind(peer)) SendCode(peer, msgReconnect);
    return;
  }
  Slots[slot].LastHeard = TickCount;
  if (code == msgUpdate)
    HandleUpdate(slot);
  else
    HandleChat(slot);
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

void WireReset() {
  GuardReset();
  CloseEventLog();
}

void SendToClients(const TFrame& frame) {
  GuardTick();
  for (int i = 1; i <= MaxSlots; ++i) {
    if (!Slots[i].Used || Slots[i].Bot) continue;
    DeliverTo(i);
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

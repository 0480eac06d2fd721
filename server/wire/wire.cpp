// The wire's messages: the datagrams clients send, checked for their exact shape, and the
// snapshots they are sent (their map messages and event batches are delivery.cpp's, the
// socket is socket.cpp's);
// a client is known by its address in the slot table. Single-threaded:
// every message is built or parsed in the one packet buffer from start to end before the
// next one.
#include "wire/wire.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>

#include "base/slots.h"
#include "game/match.h"
#include "net/events.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "status/query.h"
#include "wire/admit.h"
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

// Every end of a human's session is remembered: its address rests, and its next session's
// numbers go on from this one's.
void FreeSlotState(int slot) {
  if (Slots[slot].Used && !Slots[slot].Bot)
    RememberSession(Slots[slot].Peer, Slots[slot].Delivery.LastSeq);
  Slots[slot] = TSlot{};
}

// The tick count of the snapshot that an update's echo names, or 0 when it names none that
// this session was sent within the time a copy may live: then the update is not the
// player's (a forger who does not see the session's snapshots guesses the offset).
uint32_t EchoedTick(const TSlot& s, uint16_t echo) {
  const uint16_t age = uint16_t(SessionTickWord(s.TickOffset) - echo);
  if (age > LateCopyTicks || age > TickCount) return 0;
  const uint32_t at = TickCount - age;
  return at < s.FirstSentAt || at == 0 ? 0 : at;
}

// How long a disconnect waits for an update that answers a later snapshot, which shows that
// the player did not send it: two round trips and a second, at most the life of a copy.
uint32_t LeaveHoldTicks(const TSlot& s) {
  return std::min<uint32_t>(LateCopyTicks, 33 + 2 * uint32_t(s.LagTicks));
}

bool BotsPresent() {
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && Slots[i].Bot) return true;
  return false;
}

// The players and pickups come from the frame that every client of this tick is sent (and
// that a recording keeps), the own block from the slot.
void SendSnapshot(int slot, const TFrame& frame) {
  const TSlot& self = Slots[slot];
  PacketReset();
  WriteByte(msgSnapshot);
  WriteWord(SessionTickWord(self.TickOffset));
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
// Nothing here gives a slot: a connect that may come in is sent a proof (admit.h).
void HandleConnect(const sockaddr_in& peer) {
  const uint8_t version = Packet[2];
  // A retry (the first snapshot has not reached it yet), a late copy, or a forger's: the
  // session stays as it is, and an address that is leaving is answered once it has left.
  if (version == ProtocolVersion && FindSlot(peer) != 0) return;
  if (Resting(peer)) {  // not answered at all: see admit.h
    CountRefusal(peer, KickedAddress(peer) ? rfKicked : rfResting);
    return;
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
  int hint = FreeSlot();
  if (hint == 0 && (ServingReplay() || !BotsPresent())) {
    SendCode(peer, msgServerFull);
    CountRefusal(peer, rfFull);
    return;
  }
  AdmitConnect(peer, name, team, uint8_t(hint == 0 ? 1 : hint));
}

// A proved connect takes its slot: the session's secret tick offset is the proof's.
void GrantSlot(const TGrant& g) {
  if (PlayersFrom(g.Peer) >= Config.PerAddress) {  // others from its address proved first
    SendCode(g.Peer, msgReconnect);
    CountRefusal(g.Peer, rfAddress);
    return;
  }
  int slot = FreeSlot();
  if (slot == 0 && !ServingReplay()) slot = MakeRoomForHuman(g.Team, g.Name);
  if (slot == 0) {  // filled meanwhile: the client connects again and hears that it is full
    SendCode(g.Peer, msgReconnect);
    CountRefusal(g.Peer, rfFull);
    return;
  }
  std::string name = g.Name.empty() ? "Player" + std::to_string(slot) : g.Name;
  uint16_t firstSeq = uint16_t(1 + SecretBits() % 32767);
  EarlierSeq(g.Peer, firstSeq);
  TSlot& s = Slots[slot];
  s = TSlot{};
  s.Used = true;
  s.Peer = g.Peer;
  s.Name = name;
  s.AskedTeam = g.Team;
  s.Team = SideFor(g.Team, slot);
  s.LastHeard = TickCount;
  s.TickOffset = g.Offset;
  s.FirstSentAt = g.FirstSentAt;
  s.Delivery.NewestEcho = g.ProvedTick;
  StartDelivery(slot, firstSeq);
  if (ServingReplay()) {  // a watcher of a recording
    s.State = psSpectator;
    s.Health = 100;
    s.Weapon = 1;
  } else {
    SpawnPlayer(slot);
  }
  BroadcastEvent(Event(evConnected, {uint8_t(slot), s.Team}, name));
  ServerLog(Printable(name) + " connected from " + PeerText(g.Peer) + " into slot " +
            std::to_string(slot));
  if (!ServingReplay()) EvenSidesForHuman();
}

// An update from an address and port that holds no slot: a proof, a pending connect's
// stray answer, or a client the server has dropped, which is told to connect again.
void HandleStrangerUpdate(const sockaddr_in& peer) {
  TGrant grant;
  switch (AdmitUpdate(peer, ReadWord(), grant)) {
    case prProved:
      GrantSlot(grant);
      return;
    case prPending:
      return;
    case prStranger:
      if (!Resting(peer) && MayRemind(peer)) SendCode(peer, msgReconnect);
      return;
  }
}

void HandleUpdate(int slot) {
  TSlot& s = Slots[slot];
  uint16_t echo = ReadWord();
  uint16_t angle = ReadWord();
  uint8_t action = ReadByte();
  uint16_t mx = ReadWord();
  uint16_t my = ReadWord();
  uint16_t seq = ReadWord();
  const uint32_t echoAt = EchoedTick(s, echo);
  if (echoAt == 0) return;  // answers no snapshot of this session: not the player's
  if (s.Leaving && echoAt > s.LeavingSince && echoAt >= s.Delivery.NewestEcho) {
    if (action == 15 && !KnownSeq(slot, seq)) {
      // The player did leave, and connected again at once: the client started over and took
      // a snapshot of this session for the end of connecting. The session ends now; the
      // client is told to connect again once its copies have had their time.
      s.LeavingSince = TickCount - LeaveHoldTicks(s) - 1;
      return;
    }
    // It answers a snapshot sent after the disconnect came: the player is still here.
    s.Leaving = false;
    ServerLog("A disconnect for " + Printable(s.Name) + " was not its own");
  }
  // A late copy of an older update would move the player back or switch sides twice.
  if (!TakeUpdate(slot, echoAt, action, seq)) return;
  s.LastHeard = TickCount;
  const uint32_t lag = TickCount - echoAt;
  s.LagTicks = uint8_t(std::min<uint32_t>(lag, 255));
  s.Ping = uint8_t(std::min<uint32_t>(253, (lag * TickMs + 16) / 33));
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
    // Counted once no update shows that the player is still there (DropIfSilent): anyone
    // who knows the address and port can send one.
    if (slot != 0 && !Slots[slot].Leaving) {
      Slots[slot].Leaving = true;
      Slots[slot].LeavingSince = TickCount;
    }
    return;
  }
  if (slot == 0 && code == msgUpdate) {
    HandleStrangerUpdate(peer);
    return;
  }
  if (slot == 0) {  // the address is not, or no longer, in the game
    if (!IsPending(peer) && !Resting(peer) && MayRemind(peer)) SendCode(peer, msgReconnect);
    return;
  }
  if (code == msgUpdate)
    HandleUpdate(slot);
  else
    HandleChat(slot);
}

bool DropIfSilent(int slot) {
  TSlot& s = Slots[slot];
  if (s.Bot) return false;
  if (s.Leaving && TickCount - s.LeavingSince > LeaveHoldTicks(s)) {
    BroadcastEvent(Event(evDisconnected, {uint8_t(slot)}));
    ServerLog(Printable(s.Name) + " disconnected");
    FreeSlotState(slot);
    return true;
  }
  uint32_t timeoutTicks = uint32_t(Config.TimeoutSeconds) * 1000 / TickMs;
  if (TickCount - s.LastHeard <= timeoutTicks) return false;
  BroadcastEvent(Event(evTimeout, {uint8_t(slot)}));
  ServerLog(Printable(s.Name) + " timed out");
  FreeSlotState(slot);
  return true;
}

void WireReset() {
  GuardReset();
  AdmitReset();
  CloseEventLog();
}

void SendToClients(const TFrame& frame) {
  AdmitTick();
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

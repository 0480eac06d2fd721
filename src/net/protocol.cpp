/*
 * Applies the server's datagrams to the shared game state and builds the client's own, all through
 * the one Packet buffer and its cursor, so fields must be read and written in wire order. The
 * first snapshot turns csConnecting into csConnected, and only then do maps, events and reconnects
 * count. A snapshot also names the server's map, and events wait until that map is loaded.
 */
#include "net/protocol.h"

#include <algorithm>
#include <string>

#include "audio/sound.h"
#include "net/events.h"
#include "net/packet.h"
#include "net/rle.h"
#include "net/udp.h"
#include "shell/link.h"
#include "shell/log.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/shots.h"
#include "world/weapons.h"

namespace {

uint8_t ClampByte(uint8_t v, uint8_t lo, uint8_t hi) {
  return std::min(std::max(v, lo), hi);
}

void ApplyMap() {
  ResetWorld();
  MapId = ReadByte();
  // Batches up to this number are already part of the map the server just sent.
  EventSeq = ReadWord();
  // Fills MapName, which both lines below print, so it has to come first.
  ReadMapGrid();
  ScanMapObjects();
  AddLogLine("Map: " + MapName);

  const uint8_t scoreLimit = ReadByte();
  std::string line = "scorelimit: " + std::to_string(scoreLimit) + ", map: " + MapName;
  TeamGame = ReadByte() != 0;
  line += TeamGame ? ", teams: yes" : ", teams: no";
  WindowLink()->SetMapLine(line);

  const uint8_t count = ReadByte();
  for (int i = 0; i < count; ++i) {
    const uint8_t slot = ClampByte(ReadByte(), 1, MaxClients);
    Clients[slot].Team = std::min<uint8_t>(ReadByte(), 3);
    Clients[slot].Name = ReadString();
  }
}

void ApplyEvents() {
  // Leaving here keeps EventSeq unchanged, so SendMessages goes on reporting the old number.
  if (MapId != ServerMapId) return;
  const uint16_t seq = ReadWord();
  // A batch may arrive more than once; only a newer one is applied.
  if (seq <= EventSeq) return;
  EventSeq = seq;
  const uint8_t count = ReadByte();
  for (int i = 0; i < count; ++i) HandleEvent(ReadString());
}

void ApplySnapshot() {
  // Has to run before the slots are read: a slot or item that the snapshot does not list then
  // counts as empty or absent.
  BeginSnapshot();
  ServerTick = ReadWord();
  ServerMapId = ReadByte();

  const uint8_t players = ReadByte();
  for (int i = 0; i < players; ++i) {
    const uint8_t slot = ClampByte(ReadByte(), 1, MaxClients);
    TClient& c = Clients[slot];
    // At least 1, so that a listed slot never looks like the 0 of an empty one.
    c.State = ClampByte(ReadByte(), 1, 5);
    const uint8_t ping = ReadByte();
    // The ping travels one higher than it is: 51 means 50, while 0 and 1 both give 0.
    c.Ping = ping == 0 ? 0 : static_cast<uint8_t>(ping - 1);
    // The state decides how many bytes follow the ping: none for 1, one for 2, seven for 3 and 5,
    // eight for 4. A wrong test here would shift every later field.
    if (c.State > 1) c.Frags = ReadByte();
    if (c.State > 2) {
      c.NetX = ReadWord();
      c.NetY = ReadWord();
      c.Angle = ReadWord();
    }
    if (c.State == 4) {
      c.Weapon = ClampByte(ReadByte(), 1, MaxWeapon);
      // The shot is traced now, against the players read so far, so that it meets them
      // where this snapshot puts them.
      if (c.Cooldown == 0) {
        c.Cooldown = WeaponCooldown[c.Weapon];
        c.FireTicks = WeaponFireTicks[c.Weapon];
        TraceShot(slot);
      }
    }
  }

  const uint8_t items = ReadByte();
  for (int i = 0; i < items; ++i) {
    const uint8_t index = ReadByte();
    // An index out of range is skipped, since clamping it would show an item that was not listed.
    if (index >= 1 && index <= MaxItems) Items[index].Present = true;
  }

  // Copied before the new values overwrite them, to detect pickups below: health going from 60 to
  // 85 plays SndHealth.
  const uint8_t oldAmmo0 = Ammo[0], oldAmmo1 = Ammo[1], oldHealth = Health, oldArmor = Armor;
  SelfIndex = ClampByte(ReadByte(), 1, MaxClients);
  Health = ReadByte();
  Armor = ReadByte();
  Ammo[0] = ReadByte();
  Ammo[1] = ReadByte();
  Clients[SelfIndex].Weapon = ClampByte(ReadByte(), 1, MaxWeapon);

  // A respawn refills everything; only a rise while alive is a pickup.
  if (Clients[SelfIndex].PrevState > 2) {
    if (Ammo[0] > oldAmmo0 || Ammo[1] > oldAmmo1) {
      SoundPlay(SndAmmo, 0);
      RequestTint(10, 10, 0);
    }
    if (Armor > oldArmor) {
      SoundPlay(SndArmor, 0);
      RequestTint(30, 0, 30);
    }
    if (Health > oldHealth) {
      SoundPlay(SndHealth, 0);
      RequestTint(0, 0, 20);
    }
  }

  // Stands after the read of SelfIndex, which the view starts from.
  if (ConnState == csConnecting) {
    ViewIndex = SelfIndex;
    ConnState = csConnected;
    AddLogLine("Connected!");
  }
}

}  // namespace

void ApplyDatagram() {
  const uint8_t code = ReadByte();
  if (ConnState == csIdle) return;
  // Only the server, answering from the port it is addressed at, is listened to.
  if (PeerIpText() != ServerHost || PeerPort() != ServerPort) return;

  switch (code) {
    case msgServerFull:
      AddLogLine("Server ful");
      return;
    case msgWrongVersion:
      AddLogLine("Wrong protocol version! Server protocol: " + std::to_string(ReadByte()));
      return;
    case msgSnapshot:
      ApplySnapshot();
      return;
    default:
      break;
  }
  // The codes above are also handled while connecting, because a snapshot is what completes the
  // connection.
  if (ConnState != csConnected) return;
  switch (code) {
    case msgMap:
      ApplyMap();
      break;
    case msgReconnect:
      // Makes SendMessages ask for a connection again.
      ConnState = csConnecting;
      ResetSession();
      break;
    case msgEvents:
      ApplyEvents();
      break;
    default:
      break;
  }
}

void ReceiveMessages() {
  PacketReset();
  while (ReceivePacket() > 0) ApplyDatagram();
}

void SendMessages() {
  // The request is repeated only on calls that find FpsFrames at 0, not on each one.
  if (ConnState == csConnecting && FpsFrames == 0) {
    PacketReset();
    WriteByte(msgConnect);
    WriteByte(ProtocolVersion);
    WriteString(OptionsPlayerName());
    WriteByte(Options.Team);
    SendPacket(ServerHost, ServerPort);
    AddLogLine("Trying connect to " + ServerHost + ":" + std::to_string(ServerPort));
  }
  if (ConnState == csConnected) {
    PacketReset();
    WriteByte(msgUpdate);
    WriteWord(ServerTick);
    WriteWord(ViewAngle);
    WriteByte(Action);
    WriteWord(MoveX);
    WriteWord(MoveY);
    // Tells the server the last batch applied here; the update takes 12 bytes with it.
    WriteWord(EventSeq);
    SendPacket(ServerHost, ServerPort);
  }
}

// Like the other senders it overwrites Packet, so it must not run while a datagram is still being
// read.
void SendChat() {
  PacketReset();
  WriteByte(msgChat);
  WriteString(WindowLink()->ChatText());
  SendPacket(ServerHost, ServerPort);
}

void SendDisconnect() {
  PacketReset();
  WriteByte(msgDisconnect);
  SendPacket(ServerHost, ServerPort);
}

void BeginSnapshot() {
  for (int i = 1; i <= MaxClients; ++i) {
    Clients[i].PrevState = Clients[i].State;
    Clients[i].State = 0;
  }
  for (int i = 1; i <= MaxItems; ++i) Items[i].Present = false;
}

// Each row is its own run-length string of count and cell pairs: 64 equal cells take two bytes. A
// row that decodes shorter leaves its remaining cells as they were.
void ReadMapGrid() {
  MapName = ReadString();
  for (int y = 0; y < MapSize; ++y) {
    const std::string d = RleDecode(ReadString());
    // A row has 64 cells; anything decoded past them has nowhere to go.
    const int n = std::min<int>(static_cast<int>(d.size()), MapSize);
    for (int x = 0; x < n; ++x) Cell(x, y) = static_cast<uint8_t>(d[x]);
  }
}

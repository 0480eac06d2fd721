// Start-up and the order of one server tick: the wire, the match and the bots each do their
// part here and nowhere else call each other's steps. Here too are the answers that the
// lower rooms need from higher ones (base/slots.h, wire/wire.h, wire/delivery.h), so that
// no room includes one above it.
#include "server.h"

#include "game/bots.h"
#include "host/announce.h"
#include "host/hosting.h"

bool ServerInit(const TServerConfig& config) {
  Config = config;
  MatchSeed(config.Seed);
  for (TSlot& s : Slots) s = TSlot{};
  HostingReset();
  WireReset();
  TickWord = 0;
  TickCount = 0;
  CurrentMapId = 0;
  std::string error;
  if (!config.ReplayFile.empty()) {
    if (!config.RecordDir.empty()) ServerLog("A replay is not recorded again");
    if (ReplayLoad(config.ReplayFile, error)) return true;
    ServerLog("Cannot replay " + error);
    return false;
  }
  if (!LoadRotation(config.MapFiles)) return false;
  if (!config.RecordDir.empty() && !RecorderStart(config.RecordDir, error)) {
    ServerLog("Cannot record: " + error);
    return false;
  }
  BotsReset();
  StartMap();
  KeepBots();  // on the map in play, each on the smaller side of a team game
  OnMapStarted();
  return true;
}

void ServerTick() {
  AnnounceTick();
  if (Replaying()) {
    ReplayTick();
    return;
  }
  ++TickCount;
  ++TickWord;
  for (int i = 1; i <= MaxSlots; ++i) {
    if (!Slots[i].Used) continue;
    Slots[i].FiredThisTick = false;
    if (DropIfSilent(i)) continue;
    MatchSlotTick(i);
  }
  KeepBots();
  TMatchView view;
  for (int i = 1; i <= MaxSlots; ++i) {
    if (!Slots[i].Used || !Slots[i].Bot) continue;
    ViewMatch(i, view);
    ApplyInput(i, BotThink(view));
  }
  if (MatchStep()) {
    BotsReset();
    OnMapStarted();
  }
  const TFrame& frame = SnapshotFrame();
  SendToClients(frame);
  RecordTick(frame);
  MatchEndTick();
}

int FreeSlot() {
  if (Replaying()) return ReplayFreeSlot();
  if (UsedSlots() >= Config.MaxPlayers) return 0;
  for (int i = 1; i <= MaxSlots; ++i)
    if (!Slots[i].Used) return i;
  return 0;
}

void BroadcastEvent(const std::string& event) {
  OnBroadcast(event);
  for (int i = 1; i <= MaxSlots; ++i)
    if (Slots[i].Used && !Slots[i].Bot) QueueEvent(i, event);
}

bool KickedAddress(const sockaddr_in& peer) {
  return RefusedAddress(peer);
}

bool ServingReplay() {
  return Replaying();
}

std::vector<TRosterEntry> MapRosterFor(int slot) {
  return MapRoster(slot);
}

void StatusQueryArrived(int len, const sockaddr_in& peer, uint64_t nowMs) {
  AnswerStatusQuery(len, peer, nowMs);
}

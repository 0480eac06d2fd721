// Start-up and the order of one server tick: the wire, the match and the bots each do their
// part here and nowhere else call each other's steps.
#include "server.h"

#include <cstdio>
#include <ctime>

#include "game/bots.h"
#include "host/hosting.h"

TServerConfig Config;
uint16_t TickWord = 0;
uint32_t TickCount = 0;

void ServerLog(const std::string& line) {
  if (Config.Quiet) return;
  std::time_t now = std::time(nullptr);
  char stamp[24];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  std::printf("[%s] %s\n", stamp, line.c_str());
  std::fflush(stdout);
}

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

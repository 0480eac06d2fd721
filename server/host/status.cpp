// The status answer: what the server is playing, for launchers and scripts.
#include <sys/socket.h>

#include "base/slots.h"
#include "game/maps.h"
#include "game/match.h"
#include "host/hosting.h"
#include "net/packet.h"
#include "net/protocol.h"
#include "wire/socket.h"

namespace {

TQueryLimiter Limiter;

}  // namespace

void StatusReset() {
  Limiter = TQueryLimiter{};
}

// Merges the recording's players with the live slots in slot order. Players is taken from the
// finished list, so it agrees with the entries, while Bots counts live bots only.
TStatus CurrentStatus() {
  TStatus s;
  s.Version = ProtocolVersion;
  s.Name = Config.Name;
  s.Map = Rotation.empty() ? "" : Rotation[MapIndex].Name;
  s.MaxPlayers = uint8_t(Config.MaxPlayers);
  s.TeamGame = TeamPlay ? 1 : 0;
  s.ScoreLimit = Config.ScoreLimit;
  std::vector<TStatusPlayer> recorded = ReplayPlayers();
  size_t r = 0;
  for (int i = 1; i <= MaxSlots; ++i) {
    // The cursor r only moves forward, so ReplayPlayers has to return ascending slots: with 5
    // before 2, the entry for 2 would be passed over.
    for (; r < recorded.size() && recorded[r].Slot <= i; ++r)
      if (recorded[r].Slot == i) s.List.push_back(recorded[r]);
    const TSlot& p = Slots[i];
    if (!p.Used || ReplayUsesSlot(i)) continue;
    s.List.push_back(TStatusPlayer{uint8_t(i), p.Team, p.Frags, uint8_t(p.Bot ? 1 : p.Ping + 1),
                                   p.State, p.Name});
    s.Bots = uint8_t(s.Bots + p.Bot);
  }
  s.Players = uint8_t(s.List.size());
  return s;
}

void AnswerStatusQuery(int len, const sockaddr_in& peer, uint64_t nowMs) {
  if (len < 5 || ServerSocket < 0) return;
  // The limit goes by IP address, not port, and is tested before the status is built, so a refused
  // query costs no encoding and no send.
  if (!Limiter.Allow(peer.sin_addr.s_addr, nowMs)) return;
  uint8_t challenge[4] = {Packet[2], Packet[3], Packet[4], Packet[5]};
  std::string answer = EncodeStatusAnswer(challenge, CurrentStatus());
  sendto(ServerSocket, answer.data(), answer.size(), 0, reinterpret_cast<const sockaddr*>(&peer),
         sizeof peer);
}

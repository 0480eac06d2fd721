// vorlen-server: the headless game server. Runs the tick every 30 ms and answers datagrams
// in between, until Ctrl+C or SIGTERM.
#include <poll.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "server.h"

namespace {

volatile std::sig_atomic_t StopRequested = 0;

void OnSignal(int) {
  StopRequested = 1;
}

}  // namespace

int main(int argc, char** argv) {
  TServerConfig config;
  std::string message;
  int exitCode = 0;
  if (!ParseServerArgs(argc, argv, config, message, exitCode)) {
    std::fputs(message.c_str(), exitCode == 0 ? stdout : stderr);
    return exitCode;
  }
  if (!ServerInit(config)) return 1;
  uint16_t port = ServerOpen();
  if (port == 0) return 1;
  ServerLog("Vorlen server on UDP port " + std::to_string(port) + ", " +
            std::to_string(Rotation.size()) + " map(s), score limit " +
            std::to_string(config.ScoreLimit) + ", " + std::to_string(config.Bots) + " bot(s)");

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  using Clock = std::chrono::steady_clock;
  auto next = Clock::now() + std::chrono::milliseconds(TickMs);
  while (!StopRequested) {
    auto now = Clock::now();
    if (now >= next) {
      ServerTick();
      next += std::chrono::milliseconds(TickMs);
      // After a long stall (a suspended process) the clock starts afresh instead of racing.
      if (Clock::now() - next > std::chrono::milliseconds(10 * TickMs))
        next = Clock::now() + std::chrono::milliseconds(TickMs);
      continue;
    }
    int waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
    pollfd pfd{ServerSocket, POLLIN, 0};
    if (poll(&pfd, 1, waitMs) > 0) ServerPoll();
  }
  ServerLog("Stopping: clients are told to reconnect");
  ServerShutdown();
  return 0;
}

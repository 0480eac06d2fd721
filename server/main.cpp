// vorlen-server: the headless game server. Runs the tick every 30 ms and answers datagrams
// and console commands in between, until Ctrl+C, SIGTERM or the console's quit.
#include <curl/curl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "host/announce.h"
#include "host/hosting.h"
#include "host/serverlist.h"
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
  std::fputs(message.c_str(), stderr);  // the warnings, if any
  if (!config.Query.empty()) {
    exitCode = RunQuery(config.Query, config.Json, message);
    std::fputs(message.c_str(), exitCode == 0 ? stdout : stderr);
    return exitCode;
  }
  if (config.List) {
    std::string err;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    exitCode = RunList(config, message, err);
    curl_global_cleanup();
    std::fputs(message.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return exitCode;
  }
  if (!ServerInit(config)) return 1;
  uint16_t port = ServerOpen();
  if (port == 0) return 1;
  if (Replaying())
    ServerLog("Vorlen server on UDP port " + std::to_string(port) + ", name \"" +
              Printable(config.Name) + "\", replaying " + Printable(config.ReplayFile));
  else
    ServerLog("Vorlen server on UDP port " + std::to_string(port) + ", name \"" +
              Printable(config.Name) + "\", " + std::to_string(Rotation.size()) +
              " map(s), score limit " + std::to_string(config.ScoreLimit) + ", " +
              std::to_string(config.Bots) + " bot(s)");
  // A master that closes its connection early must not take the server down with SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  AnnounceStart(config.Masters, port);

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // Started in the background of a shell, a read of the terminal fails instead of
  // stopping the server; the console then just stays closed.
  signal(SIGTTIN, SIG_IGN);
  bool console = true;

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
    pollfd pfd[2] = {{ServerSocket, POLLIN, 0}, {console ? 0 : -1, POLLIN, 0}};
    if (poll(pfd, 2, waitMs) <= 0) continue;
    if (pfd[0].revents) ServerPoll();
    if (pfd[1].revents) {
      char buf[4096];
      ssize_t n = read(0, buf, sizeof buf);
      if (n <= 0) {
        console = false;  // closed, or not ours to read: the server runs on without it
      } else if (ConsoleFeed(std::string(buf, size_t(n)))) {
        break;
      }
    }
  }
  ServerLog("Stopping: clients are told to reconnect");
  AnnounceStop();
  ServerShutdown();
  RecorderStop();
  return 0;
}

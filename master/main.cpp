// vorlen-master: the internet server list. One thread: a wait on the HTTP side's epoll
// descriptor and the checks' UDP socket, then each side does what is due, until Ctrl+C or
// SIGTERM.
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>

#include "http.h"
#include "registry.h"
#include "settings.h"

namespace {

volatile sig_atomic_t StopRequested = 0;

void OnSignal(int) {
  StopRequested = 1;
}

uint64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

}  // namespace

int main(int argc, char** argv) {
  TMasterConfig config;
  std::string message;
  int exitCode = 0;
  if (!ParseMasterArgs(argc, argv, config, message, exitCode)) {
    std::fputs(message.c_str(), exitCode == 0 ? stdout : stderr);
    return exitCode;
  }
  // Every connection is a descriptor: take what the hard limit allows.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  std::string error;
  if (!RegistryOpen(config, HttpCheckDone, error) || !HttpOpen(config, error)) {
    std::fprintf(stderr, "vorlen-master: %s\n", error.c_str());
    return 1;
  }
  if (!config.Quiet) {
    std::printf("Vorlen master on HTTP %s port %u, expiry %d s, at most %d servers\n",
                config.Address.c_str(), HttpPort(), config.ExpirySeconds, config.MaxServers);
    std::fflush(stdout);
  }

  // The signals wait blocked and are let through only inside ppoll, so that none is lost
  // between a check of the flag and the wait.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  sigset_t blocked, open;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGINT);
  sigaddset(&blocked, SIGTERM);
  sigprocmask(SIG_BLOCK, &blocked, &open);
  sigdelset(&open, SIGINT);
  sigdelset(&open, SIGTERM);

  while (!StopRequested) {
    int waitMs = std::min(RegistryStep(NowMs()), HttpWaitMs());
    pollfd fds[2] = {{HttpFd(), POLLIN, 0}, {RegistrySocket(), POLLIN, 0}};
    timespec wait{waitMs / 1000, long(waitMs % 1000) * 1000000};
    ppoll(fds, 2, &wait, &open);
    if (StopRequested) break;
    RegistryStep(NowMs());
    HttpRun();
  }
  HttpClose();
  RegistryClose();
  if (!config.Quiet) std::printf("Vorlen master stopped\n");
  return 0;
}

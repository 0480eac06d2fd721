// Registration with the masters (--master URL): a thread of its own posts {"port":N} to
// every master at the start, every 15 s, and soon after the map or the number of players
// changed, so that the masters' lists stay current; the master then checks the port with
// a status query of its own. The tick only counts changes (an atomic) and wakes the thread;
// it never waits for it or for the network. Each master's outcome goes to the log when it
// changes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// When one master is next due, from what the thread knows of it. Times are ms of a
// monotonic clock.
struct TMasterSchedule {
  bool Started = false;   // a registration has been sent
  bool InFlight = false;  // its answer is awaited
  bool Changed = false;   // the map or the players changed since the last one was sent
  uint64_t LastSentMs = 0;
  uint64_t RetryMs = 0;  // 0, or an earlier retry (a master that said "too many")
};

constexpr uint64_t RegisterEveryMs = 15000;
constexpr uint64_t RegisterGapMs = 1000;  // at most one registration a second per master
constexpr uint64_t RetryBusyMs = 2000;    // after a 429
// A registration waits for the master's UDP check (2 s), so it may take a while.
constexpr long RegisterTimeoutMs = 10000;

// The time the next registration is due; UINT64_MAX while one is in flight.
uint64_t NextRegistration(const TMasterSchedule& s);

// Starts the thread for the masters' base URLs (none: nothing starts); port is the UDP
// port the server is bound to.
void AnnounceStart(const std::vector<std::string>& masters, uint16_t port);
// Once a tick: compares the map and the number of players with the last tick's and, on a
// change, tells the thread. Nothing when no thread runs.
void AnnounceTick();
// Stops the thread: a registration in flight is given up. Safe when none runs.
void AnnounceStop();

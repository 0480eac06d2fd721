// A bare 30 ms timer for bench/live-cpu to run beside the client: the same kind of timer as
// the client's tick (a periodic timerfd on CLOCK_MONOTONIC) and the same short slice, and
// nothing else. The periods between its wake-ups are what this machine makes of a 30 ms
// timer in those minutes, the floor under the client's own tick periods: on a virtual
// machine a timer that fires on an idle virtual CPU can be delivered milliseconds late.
//
//   vorlen_timerwatch OUTPUT_FILE
//
// Each wake-up appends one line to OUTPUT_FILE: CLOCK_REALTIME in nanoseconds, so that the
// script can cut out the span it measured. It runs until it is killed.
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/scheduling.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  FILE* out = std::fopen(argv[1], "w");
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
  if (!out || fd < 0) {
    std::perror("vorlen_timerwatch");
    return 1;
  }
  AskForShortSlice();
  constexpr long PeriodNs = 30 * 1000 * 1000;
  itimerspec schedule{};
  clock_gettime(CLOCK_MONOTONIC, &schedule.it_value);
  schedule.it_value.tv_sec += 1;
  schedule.it_interval.tv_nsec = PeriodNs;
  if (timerfd_settime(fd, TFD_TIMER_ABSTIME, &schedule, nullptr) != 0) {
    std::perror("vorlen_timerwatch");
    return 1;
  }
  for (;;) {
    uint64_t expired;
    if (read(fd, &expired, sizeof expired) != sizeof expired) continue;
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(out, "%lld\n", static_cast<long long>(now.tv_sec) * 1000000000 + now.tv_nsec);
    std::fflush(out);
  }
}

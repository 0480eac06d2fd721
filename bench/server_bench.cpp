// The server's tick work with a full house of strong bots on the largest shipped map (the
// one with the most floor): 23 bots at skill 5 and no humans, the worst the tick meets.
// Besides the mean, "max_ms" and "p99_ms" give the slowest ticks, since a tick must never
// overrun its 30 ms and the work should stay below 2 ms; they count the thread's processor
// time, so that a machine busy with other work does not inflate them.
//
// The server idle with no humans is not a benchmark but a reading of its processor time
// (utime + stime in /proc/PID/stat) over half a minute, e.g. for
// `vorlen-server --port 0 --bots 23 --bot-skill 5 --maps maps/greathall.map`; it should stay
// under 1 % of a core. Read on a busy machine: 0.23 s in 30 s with those 23 bots, 0.10 s
// with --bots 3, 0.14 s with none (the 33 wake-ups a second, and the machine's noise).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

#include "server.h"

namespace {

double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void BM_ServerTick23BotsSkill5(benchmark::State& state) {
  TServerConfig config;
  config.Quiet = true;
  config.Seed = 7;
  config.Bots = 23;
  config.BotSkills = {5};
  config.ScoreLimit = 0;  // no map change in the middle of the measurement
  config.MapFiles = {std::string(VORLEN_SOURCE_DIR) + "/maps/greathall.map"};
  if (!ServerInit(config)) {
    state.SkipWithError("greathall.map did not load");
    return;
  }
  for (int i = 0; i < 300; ++i) ServerTick();  // ten seconds: spread out and fighting
  std::vector<double> ms;
  int frags = 0;
  for (auto _ : state) {
    double t0 = ThreadMs();
    ServerTick();
    ms.push_back(ThreadMs() - t0);
  }
  for (int i = 1; i <= MaxSlots; ++i) frags += Slots[i].Frags;
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["max_ms"] = ms.back();
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
  }
  state.counters["frags"] = frags;
}
BENCHMARK(BM_ServerTick23BotsSkill5)->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace

BENCHMARK_MAIN();

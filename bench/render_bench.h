// What the two benchmark files share.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

extern double MemsetNs;  // one clear of the frame and the depth buffer, in nanoseconds

// Runs body in the benchmark loop and sets the ratio to the memset baseline ("vs_memset").
template <typename F>
void Timed(benchmark::State& state, F body) {
  using Clock = std::chrono::steady_clock;
  const auto t0 = Clock::now();
  for (auto _ : state) {
    body();
    benchmark::ClobberMemory();
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count() /
                    double(state.iterations());
  state.counters["vs_memset"] = ns / MemsetNs;
}

// The caster and the sprite pass alone, on the scene that is set up already. The walls are
// cast anew with every call (a camera that stands still would have them kept from the call
// before); the sprites are drawn on the caster's own depths each time, after eachFrame.
void TimeCastWalls(benchmark::State& state);
void TimeDrawSprites(benchmark::State& state, void (*eachFrame)());

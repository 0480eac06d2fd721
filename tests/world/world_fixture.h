// A fresh client state and empty world for each test, with every SoundPlay call recorded.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "audio/sound.h"
#include "shell/state.h"
#include "world/map.h"
#include "world/players.h"

struct TPlayed {
  unsigned buffer;
  int source;
  bool operator==(const TPlayed&) const = default;
};

inline std::vector<TPlayed> Played;

class WorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetClientStateForTests();
    ResetWorld();
    ClearHistory();
    Played.clear();
    // Distinct fake buffer names so that every sound can be told apart.
    SndSpawn = 100;
    for (int t = 0; t < 4; ++t) {
      SndDeath[t] = 200 + t;
      SndPain[t] = 300 + t;
    }
    for (int w = 1; w <= 5; ++w) SndWeapon[w] = 400 + w;
    SoundPlayHook = [](unsigned buffer, int source) { Played.push_back({buffer, source}); };
  }
  void TearDown() override { SoundPlayHook = nullptr; }

  static int ShownEffects() {
    int n = 0;
    for (const TEffect& e : Effects) n += e.Frame < 4;
    return n;
  }
};

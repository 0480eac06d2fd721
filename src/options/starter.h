// The options a new player starts with: the build writes them as "starter-config", and the
// launcher and scripts/play copy that into a run folder that has no "config" yet. The
// client's own first start, without any "config", stays as it was.
#pragma once

#include <cstdint>

#include "shell/state.h"

// A full turn takes 360 / (MouseSpeed / 60) pixels of mouse motion: 21,600 at the default
// speed 1, which no newcomer can play with; 1,080 at 20, a comfortable sweep of the mouse.
constexpr uint8_t StarterMouseSpeed = 20;

// Every field of Options := its default, but the mouse speed := StarterMouseSpeed.
inline void SetStarterOptions() {
  SetDefaultOptions();
  Options.MouseSpeed = StarterMouseSpeed;
}

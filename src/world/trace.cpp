#include "world/trace.h"

int ShotSpread(uint8_t, uint16_t) { return 0; }
TTraceResult MarchShot(uint16_t x, uint16_t y, uint16_t, int, uint8_t,
                       const std::function<uint8_t(uint16_t, uint16_t)>&) {
  return TTraceResult{teRange, 0, float(x), float(y), 0.0f, 0.0f};
}

// The slot table and the events every room makes alike (FreeSlot and BroadcastEvent are
// the tick driver's, server.cpp).
#include "base/slots.h"

TSlot Slots[MaxSlots + 1];

int UsedSlots() {
  int n = 0;
  for (int i = 1; i <= MaxSlots; ++i) n += Slots[i].Used;
  return n;
}

std::string Event(uint8_t kind, std::initializer_list<uint8_t> bytes, const std::string& text) {
  std::string e(1, char(kind));
  for (uint8_t b : bytes) e += char(b);
  return e + text;
}

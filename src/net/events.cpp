#include "net/events.h"

const char* const TeamNames[4] = {"SS", "Mutants", "Soldiers", "Officers"};

void HandleEvent(const std::string&) {}

#include "options/config.h"

#include "shell/state.h"

void ReadConfigFile() {}

void SaveOptions() {}

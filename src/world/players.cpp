#include "world/players.h"

#include "world/map.h"

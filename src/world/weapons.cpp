#include "world/weapons.h"

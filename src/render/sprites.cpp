#include "render/sprites.h"

#include "render/hud.h"

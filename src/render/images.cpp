#include "render/images.h"

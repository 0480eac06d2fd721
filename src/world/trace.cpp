#include "world/trace.h"

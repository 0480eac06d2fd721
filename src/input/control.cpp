#include "input/control.h"

#include "options/config.h"

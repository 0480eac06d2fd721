#include "net/events.h"

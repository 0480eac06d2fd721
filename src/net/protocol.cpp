#include "net/protocol.h"

#include "net/packet.h"

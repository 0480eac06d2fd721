#include "net/rle.h"

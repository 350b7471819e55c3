#include "document/movement_modifier.h"

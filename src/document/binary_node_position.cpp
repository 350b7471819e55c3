#include "document/binary_node_position.h"

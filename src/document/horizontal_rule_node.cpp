#include "document/horizontal_rule_node.h"

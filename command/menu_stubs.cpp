// Stand-ins of the menus still to come (see menu_stubs.h).
#include "command/menu_stubs.h"

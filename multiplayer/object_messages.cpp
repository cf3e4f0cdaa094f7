// Stand-ins of the object messages (see object_messages.h).
#include "multiplayer/object_messages.h"

void mp_send_damage(dynamic*, int32_t, dynamic*, bool, bool) {}
void mp_object_destroyed(dynamic*, dynamic*, int) {}

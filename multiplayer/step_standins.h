#pragma once
// The object state senders the network step calls (multiplayer/replication.cpp).
#include "multiplayer/session_channel.h"

struct dynamic;

// The per-object state sender (multiplayer/replication.cpp).
void mp_send_object_updates(dynamic* object);
// A client's creation message, the observed region and its objects' state
// (multiplayer/replication.cpp).
void mp_send_own_objects();

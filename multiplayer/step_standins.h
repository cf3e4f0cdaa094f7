#pragma once
// Stand-ins for what the network step calls in the Parts later issues build
// (the lobby client): each does nothing until its issue fills it here.
#include "multiplayer/session_channel.h"

struct dynamic;

// The lobby service publishes the server record when due.
void mp_lobby_step();
// The per-object state sender (multiplayer/replication.cpp).
void mp_send_object_updates(dynamic* object);
// A client's creation message, the observed region and its objects' state
// (multiplayer/replication.cpp).
void mp_send_own_objects();

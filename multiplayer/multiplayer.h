#pragma once
// The contract of multiplayer/: the sessions and the per-frame network step,
// object ids and object messages.
// Other folders include this header only.
#include "multiplayer/chat_clients.h"
#include "multiplayer/object_ids.h"
#include "multiplayer/object_messages.h"
#include "multiplayer/session.h"

#pragma once
// The contract of multiplayer/: the sessions and the per-frame network step.
// Other folders include this header only.
#include "multiplayer/object_ids.h"
#include "multiplayer/session.h"

#pragma once
// The contract of player/: the player's command state (GAMER_CLASS) with its
// component, small-craft and crew-message records and its lists. Other
// folders include this header only.
#include "player/component.h"
#include "player/craft.h"
#include "player/crew.h"
#include "player/crew_classes.h"
#include "player/gamer.h"
#include "player/hostiles.h"
#include "player/location.h"
#include "player/messages.h"
#include "player/object_list.h"
#include "player/career_gear.h"
#include "player/person.h"
#include "player/statefile.h"

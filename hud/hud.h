#pragma once
// The contract of hud/: the HUD's common helpers. Other folders include this
// header only.
#include "hud/cockpit_view.h"
#include "hud/helpers.h"

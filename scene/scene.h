#pragma once
// The contract of scene/: the palettes, the primitive batches and the 2D layer's frame and
// start-up services, the camera and HUD stand-ins of the key input. Other
// folders include this header only.
#include "scene/batch.h"
#include "scene/palette.h"
#include "scene/scene_services.h"
#include "scene/view_services.h"

#pragma once
// The contract of scene/: the palettes, the primitive batches, the 2D frame
// and flash, the shapes, the text and its font slots, what the 2D layer
// takes from the application, the backdrop's stand-ins, the camera and HUD
// stand-ins of the key input. Other folders include this header only.
#include "scene/asteroids.h"
#include "scene/backdrop.h"
#include "scene/batch.h"
#include "scene/bitmap2d.h"
#include "scene/camera.h"
#include "scene/effects_pass.h"
#include "scene/frame2d.h"
#include "scene/globe.h"
#include "scene/palette.h"
#include "scene/projection.h"
#include "scene/region_scene.h"
#include "scene/scene_object.h"
#include "scene/scene_services.h"
#include "scene/shapes.h"
#include "scene/surface_pass.h"
#include "scene/text2d.h"
#include "scene/view_services.h"
#include "scene/weather.h"
#include "scene/world_frame.h"

#pragma once
// The contract of effects/. Other folders include this header only.
#include "effects/effects_services.h"
#include "effects/laser.h"
#include "effects/model_fx.h"
#include "effects/particles.h"
#include "effects/sfx_tree.h"
#include "effects/shader_fx.h"
#include "effects/shock_wave.h"
#include "effects/skybox.h"
#include "effects/sparks.h"
#include "effects/tag_fx.h"

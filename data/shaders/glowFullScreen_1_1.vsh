// glowFullScreen_1_1: a full-screen glow pass of the demo set.
#include "glow.glsl"

// glowFullScreen8Tap_2_0: a full-screen glow pass of the demo set.
#include "glow.glsl"

// glowFullScreen2_1_1: the second glow pass of the 1.1 set: the blurred
// image of stage 0 (the other stages still hold the glow target), four taps
// on the axes.
#include "glow.glsl"

#ifdef PIXEL_SHADER
void ps_main() {
    vec4 sum = texture(tex0, at(vec2(-4.0, 0.0))) + texture(tex0, at(vec2(4.0, 0.0))) +
               texture(tex0, at(vec2(0.0, -4.0))) + texture(tex0, at(vec2(0.0, 4.0)));
    gl_FragColor = sum * 0.25 * gain();
}
#endif

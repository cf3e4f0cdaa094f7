// glowFullScreen_1_1: the first glow pass of the 1.1 set. Stages 0 to 3 all
// hold the glow target; one tap each, on the four diagonals.
#include "glow.glsl"

#ifdef PIXEL_SHADER
void ps_main() {
    vec4 sum = texture(tex0, at(vec2(-2.5, -2.5))) + texture(tex1, at(vec2(2.5, -2.5))) +
               texture(tex2, at(vec2(2.5, 2.5))) + texture(tex3, at(vec2(-2.5, 2.5)));
    gl_FragColor = sum * 0.25 * gain();
}
#endif

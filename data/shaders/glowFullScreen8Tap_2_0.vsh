// glowFullScreen8Tap_2_0: an eight-tap glow pass of the 2.0 set (built so
// both sets hold the same programs; no pass of this set binds it).
#include "glow.glsl"

#ifdef PIXEL_SHADER
void ps_main() {
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * 0.785398;
        sum += texture(tex0, at(vec2(cos(a), sin(a)) * 3.0));
    }
    gl_FragColor = sum * 0.125 * gain();
}
#endif

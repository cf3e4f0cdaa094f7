// glowFullScreen_2_0: both glow passes of the 2.0 set. Thirteen taps of
// stage 0 (the centre and three rings of four) weighted to a soft blur.
#include "glow.glsl"

#ifdef PIXEL_SHADER
void ps_main() {
    vec4 sum = texture(tex0, at(vec2(0.0))) * 0.2;
    const float ring[3] = float[3](1.5, 3.5, 6.5);
    const float weight[3] = float[3](0.1, 0.06, 0.04);
    for (int r = 0; r < 3; ++r) {
        float d = ring[r];
        sum += (texture(tex0, at(vec2(d, 0.0))) + texture(tex0, at(vec2(-d, 0.0))) +
                texture(tex0, at(vec2(0.0, d))) + texture(tex0, at(vec2(0.0, -d)))) * weight[r];
    }
    gl_FragColor = sum * gain();
}
#endif

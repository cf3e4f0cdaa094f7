// planet_2_0_hi: the planet surface, lit without a highlight.
#include "mesh.glsl"

#ifdef PIXEL_SHADER
void ps_main() {
    vec4 base = base_texel();
    gl_FragColor = vec4(lit(base.rgb, surface_normal()), base.a);
}
#endif

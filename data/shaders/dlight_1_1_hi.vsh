// dlight_1_1_hi: direct light per pixel, diffuse and Phong highlight.
#define VIEW_LIGHT 1
#include "mesh.glsl"

#ifdef PIXEL_SHADER
uniform float specularPower;
void ps_main() {
    vec4 base = base_texel();
    vec3 n = surface_normal();
    float highlight = highlight_of(n, eye_direction(), specularPower);
    gl_FragColor = vec4(lit(base.rgb, n) + dlightColor.rgb * highlight, base.a);
}
#endif

// envmap_1_1_lo: direct light and a reflection of the sky box cube on stage 1.
#define WORLD_LIGHT 1
#include "mesh.glsl"

#ifdef PIXEL_SHADER
uniform samplerCube tex1;
uniform float specularPower;
void ps_main() {
    vec4 base = base_texel();
    vec3 n = surface_normal();
    vec3 eye = eye_direction();
    vec3 sky = texture(tex1, reflect(-eye, n)).rgb;
    float highlight = highlight_of(n, eye, specularPower);
    gl_FragColor = vec4(lit(base.rgb, n) + dlightColor.rgb * highlight + sky * 0.25, base.a);
}
#endif

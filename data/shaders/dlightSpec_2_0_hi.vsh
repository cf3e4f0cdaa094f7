// dlightSpec_2_0_hi: direct light with the highlight scaled by the specular
// map of stage 1.
#include "mesh.glsl"

#ifdef PIXEL_SHADER
uniform sampler2D tex1;
uniform float specularPower;
void ps_main() {
    vec4 base = base_texel();
    vec3 n = surface_normal();
    vec3 shine = texture(tex1, gl_TexCoord[0].xy).rgb;
    float highlight = highlight_of(n, eye_direction(), specularPower);
    gl_FragColor = vec4(lit(base.rgb, n) + dlightColor.rgb * highlight * shine, base.a);
}
#endif

// envmapSpec_1_1_hi: direct light with the specular map of stage 1 scaling both the
// highlight and the reflection of the sky box cube on stage 2.
#include "mesh.glsl"

#ifdef PIXEL_SHADER
uniform sampler2D tex1;
uniform samplerCube tex2;
uniform float specularPower;
void ps_main() {
    vec4 base = base_texel();
    vec3 n = surface_normal();
    vec3 eye = eye_direction();
    vec3 shine = texture(tex1, gl_TexCoord[0].xy).rgb;
    vec3 sky = texture(tex2, reflect(-eye, n)).rgb;
    float highlight = highlight_of(n, eye, specularPower);
    gl_FragColor = vec4(lit(base.rgb, n) + (dlightColor.rgb * highlight + sky * 0.5) * shine, base.a);
}
#endif

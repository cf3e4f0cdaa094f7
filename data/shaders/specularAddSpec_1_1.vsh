// specularAddSpec_1_1: the additive highlight of the 1.1 set with the
// specular map on stage 0: the normal through the cube of stage 1, the eye
// direction through the cube of stage 2. Never negative, so the pass only adds.
#define WORLD_LIGHT 1
#include "mesh.glsl"

#ifdef PIXEL_SHADER
uniform samplerCube tex1;
uniform samplerCube tex2;
uniform float specularPower;
void ps_main() {
    vec3 n = texture(tex1, gl_TexCoord[2].xyz).rgb * 2.0 - 1.0;
    vec3 eye = texture(tex2, -gl_TexCoord[3].xyz).rgb * 2.0 - 1.0;
    float highlight = unguarded_highlight_of(n, eye, specularPower);
    vec3 shine = texture(tex0, gl_TexCoord[0].xy).rgb;
    vec3 add = dlightColor.rgb * highlight * shine * clamp(1.0 - ambient.rgb, 0.0, 1.0);
    gl_FragColor = vec4(max(add, vec3(0.0)), 1.0);
}
#endif

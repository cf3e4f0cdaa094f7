// specularAdd_1_1: the additive highlight of the 1.1 set without a specular
// map: the normal renormalised through the cube of stage 1, the highlight
// tinted by the specular environment map of stage 0 (a sphere map), dimmed
// where the ambient already lights the surface. Never negative, so the pass
// only adds.
#define WORLD_LIGHT 1
#include "mesh.glsl"

#ifdef PIXEL_SHADER
uniform samplerCube tex1;
uniform float specularPower;
void ps_main() {
    vec3 n = texture(tex1, gl_TexCoord[2].xyz).rgb * 2.0 - 1.0;
    vec3 eye = eye_direction();
    float highlight = unguarded_highlight_of(n, eye, specularPower);
    // The specular environment map read as a sphere map by the reflection.
    vec3 tint = texture(tex0, reflect(-eye, n).xy * 0.5 + 0.5).rgb;
    vec3 add = dlightColor.rgb * highlight * tint * clamp(1.0 - ambient.rgb, 0.0, 1.0);
    gl_FragColor = vec4(max(add, vec3(0.0)), 1.0);
}
#endif

// planetGlowFade_1_1: the glow-map pass of meshes: the glow map of stage 0
// shows where the surface is dark and fades where the light reaches it.
#define WORLD_LIGHT 1
#include "mesh.glsl"

#ifdef PIXEL_SHADER
uniform float specularPower;
void ps_main() {
    vec4 glow = texture(tex0, gl_TexCoord[0].xy);
    vec3 n = surface_normal();
    vec3 reach = ambient.rgb + dlightColor.rgb * (diffuse_of(n) + highlight_of(n, eye_direction(), specularPower));
    float light = clamp(dot(reach, vec3(1.0 / 3.0)), 0.0, 1.0);
    gl_FragColor = vec4(glow.rgb * (1.0 - light), glow.a);
}
#endif

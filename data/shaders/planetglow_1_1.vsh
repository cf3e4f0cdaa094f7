// planetglow_1_1: the atmosphere's rim, drawn additively: strongest where
// the surface turns away from the eye, brighter on the lit side, with a
// glint of the light near the edge.
#define WORLD_LIGHT 1
#include "mesh.glsl"

#ifdef PIXEL_SHADER
uniform vec4 rim_color;
uniform float specularPower;
void ps_main() {
    vec3 n = surface_normal();
    vec3 eye = eye_direction();
    float edge = 1.0 - abs(dot(n, eye));
    float rim = edge * edge;
    float side = 0.5 + 0.5 * dot(n, -dlightPos.xyz);
    vec3 light = clamp(ambient.rgb + dlightColor.rgb * side, 0.0, 1.0);
    vec3 glint = dlightColor.rgb * highlight_of(n, eye, specularPower);
    gl_FragColor = vec4(rim_color.rgb * rim * light + glint * rim, 1.0);
}
#endif

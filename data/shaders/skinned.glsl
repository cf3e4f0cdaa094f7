// A skinned mesh, first form: the position blended from the four bones of
// the palette that the vertex names (indices in texture set 1, weights in
// set 2), transformed, and the base texture sampled.
#include "common.glsl"

#ifdef VERTEX_SHADER
const int palette_size = 30;
uniform mat4 boneMats[palette_size];
in vec3 a_position;
in vec2 a_texcoord0;
in vec4 a_texcoord1;
in vec4 a_texcoord2;
void vs_main() {
    vec4 p = vec4(a_position, 1.0);
    vec4 blended = vec4(0.0);
    for (int i = 0; i < 4; ++i) {
        // An index outside the palette reads its nearest end, never past it.
        int bone = clamp(int(a_texcoord1[i]), 0, palette_size - 1);
        blended += (p * boneMats[bone]) * a_texcoord2[i];
    }
    pass_vertex(blended.xyz, a_texcoord0);
}
#endif

#ifdef PIXEL_SHADER
void ps_main() { gl_FragColor = base_colour(); }
#endif

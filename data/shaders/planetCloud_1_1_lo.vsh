// planetCloud_1_1_lo: the cloud layer: the cloud map of stage 1, lit; its turning is in
// the matrices, and cloudTime is handed on.
#define CLOUD_TIME 1
#include "mesh.glsl"

#ifdef PIXEL_SHADER
uniform sampler2D tex1;
void ps_main() {
    vec4 cloud = texture(tex1, gl_TexCoord[0].xy);
    gl_FragColor = vec4(lit(cloud.rgb, surface_normal()), cloud.a);
}
#endif

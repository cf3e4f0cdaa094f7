// The full-screen glow passes. The quad's positions are already in clip
// space; the texture coordinates map the whole 512 x 512 target onto the
// whole screen (top row first). Each tap offset is in target texels.
//
// "BlurIntensity" scales a pass: at its default 2.5 a pass keeps the
// brightness of a wide flat area, so two passes spread a glow without
// burning it out; a larger value brightens the glow.
#include "common.glsl"

uniform sampler2D tex1;
uniform sampler2D tex2;
uniform sampler2D tex3;
uniform float BlurIntensity = 2.5;

const float texel = 1.0 / 512.0;

#ifdef VERTEX_SHADER
in vec4 a_position;
void vs_main() {
    gl_Position = a_position;
    gl_TexCoord[0] = vec4(a_position.x * 0.5 + 0.5, 0.5 - a_position.y * 0.5, 0.0, 1.0);
    gl_FrontColor = vec4(1.0);
}
#endif

#ifdef PIXEL_SHADER
vec2 at(vec2 offset) { return gl_TexCoord[0].xy + offset * texel; }
float gain() { return BlurIntensity / 2.5; }
#endif

// trees_1_1: the tree billboards (the 32-byte billboard vertex: position of
// the tree's foot, colour, texture pair, and the corner's offset across and
// up in a_texcoord1). The constants are the registers c[0] .. c[8], set
// one by one:
//   c0..c3   the transposed world x view x projection
//   c4       (fade factor k, 1, 0.5, 1): alpha = c4.w - (depth k - c4.y)
//   c5       the sky colour / 256
//   c6..c8   the rows of the turn about y that faces the tree to the camera
// The pixel stage is the fixed one.
#ifdef VERTEX_SHADER
uniform vec4 c[9];
in vec3 a_position;
in vec4 a_color0;
in vec2 a_texcoord0;
in vec2 a_texcoord1;
void vs_main() {
    vec4 corner = vec4(a_texcoord1, 0.0, 1.0);
    vec4 p = vec4(a_position + vec3(dot(corner, c[6]), dot(corner, c[7]), dot(corner, c[8])), 1.0);
    float f = dot(p, c[3]) * c[4].x - c[4].y;
    gl_Position = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
    gl_FrontColor = vec4(a_color0.rgb, min(c[4].w - f, a_color0.a));
    gl_TexCoord[0] = vec4(a_texcoord0, 0.0, 1.0);
}
#endif

// water_1_1_lo: the sea on a device without 2.0 programs (the 32-byte
// grid vertex: position in the grid's own x-y plane, two texture pairs,
// an unread colour). The vertex stage's constants are the registers
// c[0] .. c[11], set one by one:
//   c0..c3  the transposed world x view x projection
//   c9      (fade scale, 1, 0.5, fade phase): alpha = c9.w - (w c9.x - c9.y)
//   c10     the fog colour / 256
//   c11     the texture offset of the eye's place in its cell
// The pixel stage stands in for the environment-bump stage: the bump
// texel of stage 0 (signed around 0.5), turned by "bumpMatrix" (m00, m01,
// m10, m11), moves the coordinates at which stage 1's surface texture is
// read; the result is that texel under the vertex colour.
uniform sampler2D tex0;
uniform sampler2D tex1;

#ifdef VERTEX_SHADER
uniform vec4 c[12];
in vec3 a_position;
in vec2 a_texcoord0;
in vec2 a_texcoord1;
void vs_main() {
    vec4 p = vec4(a_position, 1.0);
    vec4 r = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
    gl_Position = r;
    gl_FrontColor = vec4(c[10].rgb, c[9].w - (r.w * c[9].x - c[9].y));
    gl_TexCoord[0] = vec4(a_texcoord0 + c[11].xy, 0.0, 1.0);
    gl_TexCoord[1] = vec4(a_texcoord1, 0.0, 1.0);
}
#endif

#ifdef PIXEL_SHADER
uniform vec4 bumpMatrix;
void ps_main() {
    vec2 d = texture(tex0, gl_TexCoord[0].xy).rg * 2.0 - 1.0;
    vec2 at = gl_TexCoord[1].xy + vec2(bumpMatrix.x * d.x + bumpMatrix.z * d.y, bumpMatrix.y * d.x + bumpMatrix.w * d.y);
    gl_FragColor = texture(tex1, at) * clamp(gl_Color, 0.0, 1.0);
}
#endif

// grass_1_1: the grass tufts (the 32-byte billboard vertex: position of the
// tuft's foot, colour, texture pair, and the corner's offset across and up
// in a_texcoord1). The constants are the registers c[0] .. c[13], set one
// by one:
//   c0..c3   the transposed world x view x projection
//   c4       (fade factor k, 1, 0.5, 1): alpha = c4.w - (depth k - c4.y)
//   c5       the sky colour / 256
//   c6..c8   the rows of the turn about y that faces the tuft to the camera
//   c9       (wind, 0.5, sway reach, 0)
//   c10      the sine series (1, -1/6, 1/120, -1/5040); c11 the cosine's
//   c12      (3 x wind phase, 0.5, 0.5, 1)
//   c13      (pi, 1 / 2 pi, 2 pi, 0.05)
// The top of a tuft sways across by the sine of an angle growing with the
// wind phase; its foot stays put. The pixel stage is the fixed one.
#ifdef VERTEX_SHADER
uniform vec4 c[14];
in vec3 a_position;
in vec4 a_color0;
in vec2 a_texcoord0;
in vec2 a_texcoord1;
void vs_main() {
    vec4 corner = vec4(a_texcoord1, 0.0, 1.0);
    vec4 p = vec4(a_position + vec3(dot(corner, c[6]), dot(corner, c[7]), dot(corner, c[8])), 1.0);
    float w = dot(p, c[3]);
    float f = w * c[4].x - c[4].y;
    float a = sqrt(a_texcoord1.x * a_texcoord1.x + c[12].y * c[12].y) * c[12].x;
    a = fract((a + c[13].x) * c[13].y) * c[13].z - c[13].x;
    float a2 = a * a;
    float s = a * (c[10].x + a2 * (c[10].y + a2 * (c[10].z + a2 * c[10].w)));
    p.x += a_texcoord1.y * s * c[9].z;
    gl_Position = vec4(dot(p, c[0]), dot(p, c[1]), dot(p, c[2]), dot(p, c[3]));
    gl_FrontColor = vec4(a_color0.rgb, min(c[4].w - f, a_color0.a));
    gl_TexCoord[0] = vec4(a_texcoord0, 0.0, 1.0);
}
#endif

// clouds_1_1: the flat cloud layer, one quad in its own x-y plane (position,
// one texture pair). The vertex stage's constants are registers c[0] ..
// c[7]: c0.xy the drift of the two texture pairs (seconds x drift), c4..c7
// the transposed world x view x projection. It gives five coordinate sets:
// 0 and 1 the first pair drifting apart, 2 and 3 the second, 4 the quad's own.
//
// The pixel part is the layer's program for the device's pixel-shader slot
// (GLSL 1.20, constants c[0] .. c[7], samplers s0 and s1 both holding the
// cloud texture): sets 1 and 3 read the perturbation, which moves the reads
// at sets 0 and 2; c2 and c4 colour and weigh the two cloud reads, c1 and
// c3 scale the perturbation, and c5 and c6 give the horizon colour blended
// under the clouds along the quad's second coordinate.
#ifdef VERTEX_SHADER
uniform vec4 c[8];
in vec3 a_position;
in vec2 a_texcoord0;
void vs_main() {
    vec4 p = vec4(a_position, 1.0);
    gl_Position = vec4(dot(p, c[4]), dot(p, c[5]), dot(p, c[6]), dot(p, c[7]));
    float f = fract(c[0].x);
    vec2 g = vec2(fract(-c[0].y), fract(c[0].y));
    gl_TexCoord[0] = vec4(a_texcoord0 + vec2(f, f), 0.0, 1.0);
    gl_TexCoord[1] = vec4(a_texcoord0 - vec2(f, f), 0.0, 1.0);
    gl_TexCoord[2] = vec4(a_texcoord0 + g, 0.0, 1.0);
    gl_TexCoord[3] = vec4(a_texcoord0 - g, 0.0, 1.0);
    gl_TexCoord[4] = vec4(a_texcoord0, 0.0, 1.0);
    gl_FrontColor = vec4(1.0);
}
#endif

#ifdef PIXEL_SHADER
uniform vec4 c[8];
uniform sampler2D s0;
uniform sampler2D s1;
void main() {
    vec4 p0 = texture2D(s0, gl_TexCoord[1].xy);
    vec4 p1 = texture2D(s1, gl_TexCoord[3].xy);
    vec2 a = gl_TexCoord[0].xy + c[1].rg * (2.0 * p0.rg - 1.0);
    vec2 b = gl_TexCoord[2].xy + c[3].rg * (2.0 * p1.rg - 1.0);
    vec4 t0 = texture2D(s0, a);
    vec4 t1 = texture2D(s1, b);
    vec4 k0 = vec4(clamp(2.0 * t0.a * c[2].rgb, 0.0, 1.0), t0.a * c[2].a);
    vec4 k1 = vec4(clamp(2.0 * t1.a * c[4].rgb, 0.0, 1.0), t1.a * c[4].a);
    vec4 cloud = vec4(t0.a * k0.rgb + (1.0 - t0.a) * k1.rgb, clamp(k1.a + k0.a, 0.0, 1.0));
    float y = gl_TexCoord[4].y;
    vec4 horizon = y * c[5] + (1.0 - y) * c[6];
    gl_FragColor = clamp(cloud.a * cloud + (1.0 - cloud.a) * horizon, 0.0, 1.0);
}
#endif

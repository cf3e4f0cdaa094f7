// skelanim_entropy_2_0: a skinned mesh dissolving. The decay map of stage 1 says when
// each texel goes (its red, 0 to 1): the alpha is the base alpha times it,
// so the alpha test at factor x 255 removes what has gone, and the band
// now going ("entropy" = factor x 8 against red x 8) burns with the colour
// the death or transporter map of stage 2 gives it.
#define OBJECT_LIGHT 1
#include "skinned.glsl"

#ifdef PIXEL_SHADER
uniform sampler2D tex1;
uniform sampler2D tex2;
uniform float entropy;
void ps_main() {
    vec4 base = base_texel();
    float decay = texture(tex1, gl_TexCoord[0].xy).r;
    float band = clamp(1.0 - abs(decay * 8.0 - entropy), 0.0, 1.0);
    vec3 burn = texture(tex2, vec2(band, 0.5)).rgb * band;
    vec4 lit = skinned_lit(base);
    gl_FragColor = vec4(lit.rgb + burn, base.a * decay);
}
#endif

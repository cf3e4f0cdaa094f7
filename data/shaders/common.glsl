// Shared by every program of the demo set. The loader puts the version line
// and either VERTEX_SHADER or PIXEL_SHADER before the text; vertices come in
// through the attributes a_position, a_normal, a_texcoordN; the stages meet
// through gl_TexCoord[] and gl_FrontColor, so either may run fixed-function.
//
// Matrices arrive as the techniques give them: "view_proj_matrix" is the
// transposed model-world x world-view x projection, applied to a column
// vector; the bone palette "boneMats" is applied to a row vector.
uniform mat4 view_proj_matrix;
uniform sampler2D tex0;

#ifdef VERTEX_SHADER
// The position to clip space, the texture set through, the colour white.
void pass_vertex(vec3 position, vec2 uv) {
    gl_Position = view_proj_matrix * vec4(position, 1.0);
    gl_TexCoord[0] = vec4(uv, 0.0, 1.0);
    gl_FrontColor = vec4(1.0);
}
#endif

#ifdef PIXEL_SHADER
// The base texture of stage 0 under the vertex colour.
vec4 base_colour() { return texture(tex0, gl_TexCoord[0].xy) * gl_Color; }
#endif

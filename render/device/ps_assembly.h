#pragma once
// Pixel-shader assembly of versions 1.0 to 1.4 turned into an OpenGL
// fragment program that runs behind the fixed-function vertex stage. The
// instructions the game's effects use are known: tex, texcoord, def, mov,
// add, sub, mul, mad, lrp, dp3 and cnd; the modifiers _sat, _x2, _x4 and _d2;
// co-issue ("+"); write masks; source replicates and swizzles; negated,
// inverted ("1-"), _bias and _bx2 sources; registers r0-r1, t0-t3, v0-v1
// and c0-c7. Instructions may share a line, as the effects write them.
#include <string>
#include <string_view>

// The GLSL text (uniform vec4 `c[8]`, samplers `s0` to `s3`), or false with
// the reason in `error` for a text that does not assemble.
bool ps_assembly_to_glsl(std::string_view source, std::string& glsl, std::string* error);

/*
 * Translates Direct3D pixel shader 1.x assembly into a GLSL 1.20 fragment shader. The source is
 * cut into lowercase tokens, and one pass over them takes an instruction, its modifiers and a
 * fixed number of operands at a time. Each arithmetic instruction computes into a fresh temporary,
 * and its register write is held back until the co-issue group ends. The first error stops the
 * translation with a message, and the output is assigned only on success.
 */
#include "render/device/ps_assembly.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace {

struct opcode {
    const char* name;
    int operands;  // destination included
};

// The operand count decides how many tokens an instruction takes, as line ends are not kept. def
// has five: the register and four numbers.
constexpr opcode opcodes[] = {
    {"tex", 1}, {"texcoord", 1}, {"def", 5}, {"mov", 2}, {"add", 3}, {"sub", 3}, {"mul", 3},
    {"mad", 4}, {"lrp", 4},      {"dp3", 3}, {"cnd", 4}, {"nop", 0},
};

// Returns false so that callers can report and leave in one statement; error may be null.
bool fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    return false;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for a negative char other than EOF.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Tokens: words separated by blanks, line ends and commas; comments (';' or
// "//" to the line's end) dropped.
std::vector<std::string> tokens_of(std::string_view text) {
    std::vector<std::string> out;
    std::string current;
    // Ends the current word, if there is one, so runs of separators make no empty tokens. Later
    // code relies on that when it reads a token's first character.
    auto flush = [&] {
        if (!current.empty()) out.push_back(lower(current));
        current.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ';' || (c == '/' && i + 1 < text.size() && text[i + 1] == '/')) {
            // A comment also ends a word: "r0;x" gives "r0". The loop then stops at the line end,
            // which the for loop steps over.
            flush();
            while (i < text.size() && text[i] != '\n') ++i;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return out;
}

// A register name ("r0", "t3", "v1", "c7") as the GLSL variable; empty when it is none.
std::string register_of(const std::string& name, bool destination) {
    // Exactly a letter and one digit, so "c10" is no register. v and c can only be read, so as
    // destinations they give an empty name.
    if (name.size() != 2 || !std::isdigit(static_cast<unsigned char>(name[1]))) return {};
    int n = name[1] - '0';
    switch (name[0]) {
        case 'r': return n < 2 ? name : std::string();
        case 't': return n < 4 ? name : std::string();
        case 'v': return !destination && n < 2 ? name : std::string();
        // Constants are read from k, the local copy of the uniform c, because def has to write to
        // them and GLSL uniforms are read-only.
        case 'c': return !destination && n < 8 ? "k[" + std::to_string(n) + "]" : std::string();
        default: return {};
    }
}

// Component letters as GLSL's rgba; empty when a letter is none.
std::string components_of(const std::string& s) {
    // "xyz" gives "rgb". An empty text also gives an empty result, so callers treat "r0." as an
    // error.
    std::string out;
    for (char c : s) {
        switch (c) {
            case 'r': case 'x': out += 'r'; break;
            case 'g': case 'y': out += 'g'; break;
            case 'b': case 'z': out += 'b'; break;
            case 'a': case 'w': out += 'a'; break;
            default: return {};
        }
    }
    return out;
}

// Takes a source apart from the outside in: leading "1-" or "-", then the modifier from '_' on,
// then the swizzle. "-t0_bx2" becomes "(-(2.0 * (t0 - vec4(0.5))))". out is set only on success.
bool source_of(std::string token, std::string& out, std::string* error) {
    std::string original = token;
    bool invert = false, negate = false;
    if (token.rfind("1-", 0) == 0) {
        invert = true;
        token.erase(0, 2);
    } else if (!token.empty() && token[0] == '-') {
        negate = true;
        token.erase(0, 1);
    }
    std::string modifier;
    if (size_t u = token.find('_'); u != std::string::npos) {
        modifier = token.substr(u);
        token.erase(u);
    }
    std::string swizzle;
    if (size_t dot = token.find('.'); dot != std::string::npos) {
        // A short swizzle repeats its last letter, so the source stays a vec4: "v0.a" reads
        // v0.aaaa and "r0.rgb" reads r0.rgbb.
        swizzle = components_of(token.substr(dot + 1));
        if (swizzle.empty() || swizzle.size() > 4) return fail(error, "bad swizzle in \"" + original + "\"");
        token.erase(dot);
        while (swizzle.size() < 4) swizzle += swizzle.back();
    }
    std::string reg = register_of(token, false);
    if (reg.empty()) return fail(error, "unknown source register \"" + original + "\"");
    std::string value = swizzle.empty() ? reg : reg + "." + swizzle;
    if (modifier == "_bias")
        value = "(" + value + " - vec4(0.5))";
    else if (modifier == "_bx2")
        value = "(2.0 * (" + value + " - vec4(0.5)))";
    else if (!modifier.empty())
        return fail(error, "unknown source modifier \"" + original + "\"");
    // Applied after the modifier, so "1-t0_bias" is 1 - (t0 - 0.5).
    if (invert) value = "(vec4(1.0) - " + value + ")";
    if (negate) value = "(-" + value + ")";
    out = value;
    return true;
}

}  // namespace

bool ps_assembly_to_glsl(std::string_view source, std::string& glsl, std::string* error) {
    std::vector<std::string> tokens = tokens_of(source);
    // The version only has to be one of these; the same instructions and register ranges then hold
    // for all of them.
    if (tokens.empty() || (tokens[0] != "ps.1.0" && tokens[0] != "ps.1.1" && tokens[0] != "ps.1.2" &&
                           tokens[0] != "ps.1.3" && tokens[0] != "ps.1.4" && tokens[0] != "ps_1_1"))
        return fail(error, "no pixel shader version of 1.x first");
    std::string body;
    std::string pendingWrites;  // writes of the open co-issue group
    int temp = 0;
    bool wrote = false;
    for (size_t i = 1; i < tokens.size();) {
        std::string word = tokens[i++];
        // The '+' has to be joined to its instruction, as in "+mov". Standing alone it leaves an
        // empty word, which is refused as unknown.
        bool coIssue = word[0] == '+';
        if (coIssue) word.erase(0, 1);
        // A group's writes happen after all of its sources were read.
        if (!coIssue) {
            body += pendingWrites;
            pendingWrites.clear();
        }
        std::vector<std::string> modifiers;
        std::string name = word;
        // "mul_x2_sat" splits into the name "mul" and the modifiers "_x2" and "_sat", each with
        // its underscore.
        if (size_t u = word.find('_'); u != std::string::npos) {
            name = word.substr(0, u);
            for (size_t at = u; at != std::string::npos;) {
                size_t next = word.find('_', at + 1);
                modifiers.push_back(word.substr(at, next == std::string::npos ? std::string::npos : next - at));
                at = next;
            }
        }
        const opcode* op = nullptr;
        for (const opcode& o : opcodes)
            if (name == o.name) op = &o;
        if (!op) return fail(error, "unknown instruction \"" + word + "\"");
        if (i + size_t(op->operands) > tokens.size()) return fail(error, "\"" + word + "\" lacks operands");
        std::vector<std::string> operands(tokens.begin() + long(i), tokens.begin() + long(i) + op->operands);
        i += size_t(op->operands);
        if (name == "nop") continue;
        if (name == "def") {
            // Asked for as a source, since register_of accepts no constant as a destination.
            std::string reg = register_of(operands[0], false);
            if (operands[0][0] != 'c' || reg.empty()) return fail(error, "def needs a constant register");
            std::string values;
            for (int k = 1; k < 5; ++k) {
                char* end = nullptr;
                double v = std::strtod(operands[size_t(k)].c_str(), &end);
                // Anything left after the number, as in "0.5f", is an error.
                if (!end || *end) return fail(error, "def needs four numbers");
                values += (k > 1 ? ", " : "") + std::to_string(v);
            }
            // Goes into the body in program order, so it replaces the uniform's value for the
            // instructions after it.
            body += "    " + reg + " = vec4(" + values + ");\n";
            continue;
        }
        // tex samples stage n with coordinate set n, both taken from the register's digit.
        // texcoord passes the coordinates on as a colour, clamped to 0..1 and with alpha 1.
        if (name == "tex" || name == "texcoord") {
            std::string reg = register_of(operands[0], true);
            if (operands[0][0] != 't' || reg.empty()) return fail(error, name + " needs a texture register");
            std::string n(1, reg[1]);
            body += "    " + reg + " = " +
                    (name == "tex" ? "texture2D(s" + n + ", gl_TexCoord[" + n + "].xy)"
                                   : "clamp(vec4(gl_TexCoord[" + n + "].xyz, 1.0), 0.0, 1.0)") +
                    ";\n";
            continue;
        }
        // The destination and its write mask.
        std::string dest = operands[0], mask;
        if (size_t dot = dest.find('.'); dot != std::string::npos) {
            mask = components_of(dest.substr(dot + 1));
            if (mask.empty()) return fail(error, "bad write mask \"" + operands[0] + "\"");
            dest.erase(dot);
        }
        std::string reg = register_of(dest, true);
        if (reg.empty()) return fail(error, "unknown destination register \"" + operands[0] + "\"");
        std::vector<std::string> src(operands.size() - 1);
        for (size_t k = 1; k < operands.size(); ++k)
            if (!source_of(operands[k], src[k - 1], error)) return false;
        std::string value;
        if (name == "mov") value = src[0];
        if (name == "add") value = src[0] + " + " + src[1];
        if (name == "sub") value = src[0] + " - " + src[1];
        if (name == "mul") value = src[0] + " * " + src[1];
        if (name == "mad") value = src[0] + " * " + src[1] + " + " + src[2];
        // mix weights its second argument by the third, so the sources are turned round: a factor
        // of 0.25 gives 0.25 * src[1] + 0.75 * src[2].
        if (name == "lrp") value = "mix(" + src[2] + ", " + src[1] + ", " + src[0] + ")";
        if (name == "dp3") value = "vec4(dot((" + src[0] + ").rgb, (" + src[1] + ").rgb))";
        // Only the alpha of the first source is tested, and exactly 0.5 picks the third.
        if (name == "cnd") value = "((" + src[0] + ").a > 0.5 ? " + src[1] + " : " + src[2] + ")";
        // Without the parentheses a scale would reach only the first term of a sum.
        value = "(" + value + ")";
        // Scaling comes in a loop of its own before the clamp, wherever "_sat" stands: 0.7 with
        // "_x2_sat" is 1.4 and then 1.0. Clamping first would leave 1.4.
        for (const std::string& m : modifiers) {
            if (m == "_x2") value = "(2.0 * " + value + ")";
            else if (m == "_x4") value = "(4.0 * " + value + ")";
            else if (m == "_d2") value = "(0.5 * " + value + ")";
        }
        for (const std::string& m : modifiers) {
            if (m == "_sat") value = "clamp(" + value + ", 0.0, 1.0)";
            else if (m != "_x2" && m != "_x4" && m != "_d2") return fail(error, "unknown modifier \"" + m + "\"");
        }
        // One temporary for each instruction lets a group read old values: in "mul r0.rgb, r0, v0"
        // with "+mov r0.a, r0.b" the mov still reads the b from before the mul.
        std::string t = "v_" + std::to_string(temp++);
        body += "    vec4 " + t + " = " + value + ";\n";
        // The mask stands on both sides, so "r0.a" takes the a of the result and leaves the other
        // components alone.
        std::string part = mask.empty() ? std::string() : "." + mask;
        pendingWrites += "    " + reg + part + " = " + t + part + ";\n";
        wrote = true;
    }
    // The last group has no instruction after it to write it out.
    body += pendingWrites;
    // tex, texcoord and def do not count as writes here, so a program of these alone is refused.
    if (!wrote) return fail(error, "the program writes no register");
    // Registers start at zero, so one read before it is written gives 0. The colour left in r0 is
    // the shader's result.
    glsl = "#version 120\n"
           "uniform vec4 c[8];\n"
           "uniform sampler2D s0, s1, s2, s3;\n"
           "void main() {\n"
           "    vec4 k[8];\n"
           "    for (int i = 0; i < 8; ++i) k[i] = c[i];\n"
           "    vec4 r0 = vec4(0.0), r1 = vec4(0.0), t0 = vec4(0.0), t1 = vec4(0.0), t2 = vec4(0.0), t3 = vec4(0.0);\n"
           "    vec4 v0 = gl_Color, v1 = gl_SecondaryColor;\n" +
           body + "    gl_FragColor = r0;\n}\n";
    return true;
}

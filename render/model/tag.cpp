/*
 * Turns the text of a model tag into a zrTag and back into text, and holds the tag's copy and
 * release rules. parseTag reads the prefix character, finds the kind by its keyword and hands the
 * text to the parser for that kind; formatTag picks the fields to write by the same kind. Some
 * fields change meaning with the kind: number holds text or a 32-bit integer, label holds text or
 * the spotlight values, and flareScale holds a float or an integer. The kind therefore has to be
 * known before those fields are read.
 */
#include "render/model/tag.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// While a hook is null, destroying a tag releases nothing through it, so the hooks must be set
// before tags that hold effects or emitters go away.
void (*tag_release_effect)(int32_t effect) = nullptr;
void (*tag_release_emitter)(zrFastParticles* emitter) = nullptr;

// effect and emitter are deliberately absent from the copy: the destructor releases both, so a
// copied handle would be released twice. A new field has to be added here by hand, or copies lose
// it.
zrTag::zrTag(const zrTag& other)
    : kind(other.kind),
      prefixDollar(other.prefixDollar),
      colour(other.colour),
      prefixAt(other.prefixAt),
      tagMode(other.tagMode),
      flareScale(other.flareScale),
      pointCount(other.pointCount),
      paramA(other.paramA),
      paramB(other.paramB),
      paramD(other.paramD),
      paramC(other.paramC),
      paramDStart(other.paramDStart),
      paramE(other.paramE),
      state1(other.state1),
      state2(other.state2),
      state3(other.state3),
      state4(other.state4),
      fired(other.fired) {
    std::memcpy(label, other.label, sizeof label);
    std::memcpy(effectModel, other.effectModel, sizeof effectModel);
    std::memcpy(number, other.number, sizeof number);
    for (int i = 0; i < 4; ++i) points[i] = other.points[i];
}

zrTag::~zrTag() {
    // An effect handle of 0 means there is none.
    if (effect != 0 && tag_release_effect) tag_release_effect(effect);
    if (emitter && tag_release_emitter) tag_release_emitter(emitter);
}

// Reads the four bytes of flareScale as an integer, without converting the number. A flare scale
// of 1.0 would read as 1065353216, so this fits only tags that were given a kind by setEffectKind.
int32_t zrTag::effectKind() const {
    int32_t k;
    std::memcpy(&k, &flareScale, 4);
    return k;
}

// Overwrites the flare scale, as both live in the same four bytes.
void zrTag::setEffectKind(int32_t kind) { std::memcpy(&flareScale, &kind, 4); }

// The integer sits in the first four bytes of the text field. For animation tags those bytes are
// characters, and the result is then meaningless.
int32_t zrTag::getNumber() const {
    int32_t n;
    std::memcpy(&n, number, 4);
    return n;
}

void zrTag::setNumber(int32_t n) { std::memcpy(number, &n, 4); }

// The spotlight values are laid over the label: the cone in bytes 0-3, the second value in bytes
// 4-7 and the flag in byte 8. setSpot writes the same layout, so all four methods must change
// together.
float zrTag::coneAngle() const {
    float f;
    std::memcpy(&f, label, 4);
    return f;
}

float zrTag::spotValue() const {
    float f;
    std::memcpy(&f, label + 4, 4);
    return f;
}

bool zrTag::spotFlag() const { return label[8] != 0; }

void zrTag::setSpot(float cone, float value, bool flag) {
    std::memcpy(label, &cone, 4);
    std::memcpy(label + 4, &value, 4);
    label[8] = flag ? 1 : 0;
}

namespace {

// Keywords are compared with their case, so a lower-case text matches no row.
struct kind_row {
    int32_t kind;
    const char* keyword;
    bool atStart;  // else anywhere in the text
};

// Tried in this order; the first match wins.
const kind_row kind_table[] = {
    {TAG_COCKPIT, "/COCKPIT", true},      {TAG_GUN, "/GUN", true},
    {TAG_POD, "/POD", true},              {TAG_MISSILE, "/MISSILE", true},
    {TAG_TURRET, "/TURRET", true},        {TAG_SHIP, "/SHIP", true},
    {TAG_PARTICLEFX, "/PARTICLEFX", true}, {TAG_CONTRAIL, "/CONTRAIL", false},
    {TAG_SPOTLIGHT, "/SPOTLIGHT", false}, {TAG_ANIMATE, "ANIMATE", false},
    {TAG_SINGLEFRAME, "SINGLEFRAME", false}, {TAG_IGNORE_BOUNDS, "IG", false},
    {TAG_WAYPOINT, "/WP", false},         {TAG_STROBE, "/STROBE", false},
    {TAG_FLARE, "/FLARE", false},         {TAG_TEAM, "/TEAM", true},
    {TAG_WEAPON, "/WEAPON", false},       {TAG_ENGINE, "/ENGINE", false},
    {TAG_REACTOR, "/REACTOR", false},     {TAG_CLOAK, "/CLOAK", false},
    {TAG_LIFESUPPORT, "/LIFESUPPORT", false}, {TAG_RADAR, "/RADAR", false},
    {TAG_NAV, "/NAV", false},             {TAG_TRACTORBEAM, "/TRACTORBEAM", false},
    {TAG_AIRLOCK, "/AIRLOCK", false},     {TAG_LAUNCHBAY, "/LAUNCHBAY", false},
    {TAG_CARGOBAY, "/CARGOBAY", false},
};

constexpr float tag_degrees_to_radians = 0.017453292f;

// A decimal integer with optional sign; stops at the first other character
// and holds at the int32 limits instead of overflowing.
int32_t read_int(const char* s) {
    while (*s == ' ' || *s == '\t') ++s;
    // A sign with no digits after it, like any text without a number, gives 0.
    bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    long long v = 0;
    while (*s >= '0' && *s <= '9') {
        // The value is held one above INT_MAX, so the next digit cannot overflow it and
        // -2147483648 can still be reached. 9999999999 ends as 2147483647.
        v = v * 10 + (*s++ - '0');
        if (v > INT_MAX) v = INT_MAX + 1LL;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int32_t>(v);
}

// Text that does not begin with a number gives 0.
float read_real(const char* s) { return static_cast<float>(std::strtod(s, nullptr)); }

// A float to an int32 that holds at the limits (NaN gives 0).
int32_t to_int(double v) {
    if (!(v == v)) return 0;
    // The limits are tested before the cast because casting a double outside the int32 range is
    // undefined.
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int32_t>(v);
}

void copy_text(char* out, size_t size, const char* from, const char* end) {
    // The end must not lie before the start. Text too long for the field is cut so that the
    // closing zero always fits.
    size_t n = static_cast<size_t>(end - from);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, from, n);
    out[n] = 0;
}

void parse_animation(zrTag* t, const char* text) {
    // These defaults stand for whatever the text leaves out; paramE is not read from the text at
    // all.
    t->paramA = -1;
    t->paramB = 0;
    t->paramC = 0;
    t->paramD = 100;
    t->paramDStart = 0;
    t->paramE = 15;
    const char* dash = std::strchr(text, '-');
    const char* comma = std::strchr(text, ',');
    // The name runs from the dash to the first comma, or to the end of the text. A dash after the
    // comma is the sign of a parameter, so ANIMATE,-1 has no name.
    const char* nameEnd = comma ? comma : (dash ? text + std::strlen(text) : nullptr);
    if (dash && nameEnd && dash < nameEnd) copy_text(t->number, sizeof t->number, dash + 1, nameEnd);
    if (!comma) return;
    t->paramA = read_int(comma + 1);
    // The remaining values are read in order until a comma is missing. ANIMATE-RUN,3,5,0,50 gives
    // the name RUN, paramA 3, paramB 5, paramC 0, and 50 in both paramD and paramDStart.
    int32_t* rest[3] = {&t->paramB, &t->paramC, &t->paramD};
    const char* at = comma;
    for (int i = 0; i < 3; ++i) {
        at = std::strchr(at + 1, ',');
        if (!at) return;
        *rest[i] = read_int(at + 1);
        if (i == 2) t->paramDStart = t->paramD;
    }
}

void parse_labelled(zrTag* t, const char* text) {
    // The label runs from the first ":" to the first ",".
    const char* comma = std::strchr(text, ',');
    const char* end = comma ? comma : text + std::strlen(text);
    // The search stops at the comma, so a colon among the parameters does not start a label.
    // Without a colon the label field is not written.
    const char* colon = static_cast<const char*>(std::memchr(text, ':', static_cast<size_t>(end - text)));
    if (colon) copy_text(t->label, sizeof t->label, colon + 1, end);
    // A contrail has only its label; the timing values below belong to strobes and flares.
    if (t->kind != TAG_STROBE && t->kind != TAG_FLARE) return;
    t->paramB = 1000;
    t->paramD = 0;
    t->paramC = 0;
    t->paramDStart = 0;
    t->flareScale = 1.0f;
    if (!comma) return;
    // Seconds become milliseconds, and the first value goes to paramD, the second to paramB.
    // /STROBE:RED,0.5,2 gives paramD 500 and paramB 2000.
    t->paramD = to_int(read_real(comma + 1) * 1000);
    const char* second = std::strchr(comma + 1, ',');
    if (!second) return;
    t->paramB = to_int(read_real(second + 1) * 1000);
    const char* third = std::strchr(second + 1, ',');
    if (third && t->kind == TAG_FLARE) t->flareScale = read_real(third + 1);
}

void parse_spotlight(zrTag* t, const char* text) {
    float cone = 60;  // degrees as read when no angle is given
    float value = 1.0f;
    bool flag = false;
    t->colour = 0x00FFFFFF;
    const char* colon = std::strchr(text, ':');
    if (colon) {
        // The angle is stored in radians: 45 becomes 0.7854.
        cone = read_real(colon + 1) * tag_degrees_to_radians;
        const char* comma = std::strchr(text, ',');
        if (comma) {
            value = read_real(comma + 1);
            int32_t rgb[3];
            int got = 0;
            const char* at = comma;
            while (got < 3 && (at = std::strchr(at + 1, ','))) rgb[got++] = read_int(at + 1);
            // The colour changes only when all three parts are present. 255,128,0 gives
            // 0xFFFF8000; the parts are added, not masked, so each must lie in 0-255.
            if (got == 3) {
                t->colour = 0xFF000000u + uint32_t(rgb[0]) * 65536u + uint32_t(rgb[1]) * 256u + uint32_t(rgb[2]);
                const char* next = std::strchr(at + 1, ',');
                // The 1 must follow its comma directly; a space before it leaves the flag off.
                if (next && next[1] == '1') flag = true;
            }
        }
    }
    t->setSpot(cone, value, flag);
}

void parse_numbered(zrTag* t, const char* text) {
    const char* colon = std::strchr(text, ':');
    if (colon) t->setNumber(read_int(colon + 1));
    if (t->kind != TAG_TURRET && t->kind != TAG_GUN) return;
    // Cleared first, so a turret or gun without a label does not keep an older one. /TURRET:3,TOP
    // gives number 3 and label TOP.
    t->label[0] = 0;
    if (!colon) return;
    const char* comma = std::strchr(colon, ',');
    if (comma) copy_text(t->label, sizeof t->label, comma + 1, comma + 1 + std::strlen(comma + 1));
}

}  // namespace

// Returns 1 when a keyword matched and 0 otherwise; an empty text gives 0. The text must be
// non-null and end in a zero.
int parseTag(zrTag* t, const char* text) {
    t->tagMode = 1;
    t->kind = TAG_UNKNOWN;
    // Zeroed so that a text without a number reads as 0 from getNumber, and as an empty name for
    // animations.
    std::memset(t->number, 0, sizeof t->number);
    switch (text[0]) {
        case '$': t->prefixDollar = 1; break;
        case '#': t->tagMode = 0; break;
        case '_': t->tagMode = 2; break;
        case '@': t->prefixAt = 1; break;
        default: break;
    }
    // The order of the rows matters for keywords found anywhere in the text: SPOTLIGHT contains
    // IG, so its row has to stay ahead of the one for IG.
    for (const kind_row& row : kind_table) {
        bool found = row.atStart ? std::strncmp(text, row.keyword, std::strlen(row.keyword)) == 0
                                 : std::strstr(text, row.keyword) != nullptr;
        if (found) {
            t->kind = row.kind;
            break;
        }
    }
    switch (t->kind) {
        case TAG_ANIMATE:
        case TAG_SINGLEFRAME: parse_animation(t, text); break;
        case TAG_STROBE:
        case TAG_FLARE:
            // Strobes and flares are always mode 1, whatever a # or _ prefix set above.
            t->tagMode = 1;
            t->state3 = 0;
            parse_labelled(t, text);
            break;
        case TAG_CONTRAIL: parse_labelled(t, text); break;
        case TAG_SPOTLIGHT: parse_spotlight(t, text); break;
        case TAG_COCKPIT:
        case TAG_IGNORE_BOUNDS:
        case TAG_WEAPON:
        case TAG_ENGINE:
        case TAG_REACTOR:
        case TAG_CLOAK:
        case TAG_LIFESUPPORT:
        case TAG_RADAR:
        case TAG_NAV:
        case TAG_TRACTORBEAM:
        case TAG_AIRLOCK: break;
        // Unknown kinds come here too, so their number is still read although the function returns
        // 0.
        default: parse_numbered(t, text); break;
    }
    return t->kind != TAG_UNKNOWN ? 1 : 0;
}

namespace {

// The attribute lets the compiler check the arguments against the format string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...) {
    char buffer[256];
    va_list args;
    va_start(args, fmt);
    // Longer results are cut at 255 characters, still closed by a zero.
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    va_end(args);
    return buffer;
}

// A fixed text field as a string, never past its end.
std::string field(const char* text, size_t size) {
    const void* end = std::memchr(text, 0, size);
    return std::string(text, end ? static_cast<size_t>(static_cast<const char*>(end) - text) : size);
}

}  // namespace

std::string formatTag(const zrTag& t) {
    std::string out;
    // Mode 1 has no prefix of its own, so nothing is written for it.
    if (t.prefixDollar) out += '$';
    if (t.prefixAt) out += '@';
    if (t.tagMode == 0) out += '#';
    if (t.tagMode == 2) out += '_';
    // Read for every kind, even a spotlight whose label holds raw floats with no closing zero;
    // field() stops at the end of the array in that case.
    const std::string label = field(t.label, sizeof t.label);
    const int n = t.getNumber();
    switch (t.kind) {
        case TAG_COCKPIT: return out + "/COCKPIT";
        case TAG_GUN: return out + format("/GUN:%d,%s", n, label.c_str());
        case TAG_POD: return out + format("/POD:%d", n);
        case TAG_MISSILE: return out + format("/MISSILE:%d", n);
        case TAG_TURRET: return out + format("/TURRET:%d,%s", n, label.c_str());
        case TAG_SHIP: return out + format("/SHIP:%d", n);
        case TAG_PARTICLEFX: return out + format("/PARTICLEFX:%d", n);
        case TAG_CONTRAIL: return out + format("/CONTRAIL:%s", label.c_str());
        case TAG_SPOTLIGHT:
            // Dividing by the constant used in parsing brings back degrees, rounded to whole ones:
            // 0.7854 prints as 45. Only the low three bytes of the colour are written.
            return out + format("/SPOTLIGHT:%.0f,%.1f,%d,%d,%d%s", double(t.coneAngle() / tag_degrees_to_radians),
                                double(t.spotValue()), int(t.colour >> 16 & 0xFF), int(t.colour >> 8 & 0xFF),
                                int(t.colour & 0xFF), t.spotFlag() ? ",1" : "");
        case TAG_ANIMATE:
            // The name comes from number as text, not from n. The temporary string lives until the
            // whole expression is done, so the pointer passed to format stays valid.
            return out + format("ANIMATE-%s,%d,%d,%d,%d", field(t.number, sizeof t.number).c_str(), t.paramA, t.paramB,
                                t.paramC, t.paramD);
        case TAG_SINGLEFRAME: return out + format("SINGLEFRAME-%s", field(t.number, sizeof t.number).c_str());
        case TAG_IGNORE_BOUNDS: return out + "/IG";
        case TAG_WAYPOINT: return out + format("/WP:%d", n);
        case TAG_STROBE:
            // Milliseconds are written as seconds with two decimals, so 1234 prints as 1.23 and
            // the last digit is lost.
            return out + format("/STROBE:%s,%.2f,%.2f", label.c_str(), t.paramD * 0.001, t.paramB * 0.001);
        case TAG_FLARE:
            return out + format("/FLARE:%s,%.2f,%.2f,%.2f", label.c_str(), t.paramD * 0.001, t.paramB * 0.001,
                                double(t.flareScale));
        case TAG_TEAM: return out + format("/TEAM:%d", n);
        case TAG_WEAPON: return out + "/WEAPON";
        case TAG_ENGINE: return out + "/ENGINE";
        case TAG_REACTOR: return out + "/REACTOR";
        case TAG_CLOAK: return out + "/CLOAK";
        case TAG_LIFESUPPORT: return out + "/LIFESUPPORT";
        case TAG_RADAR: return out + "/RADAR";
        case TAG_NAV: return out + "/NAV";
        case TAG_TRACTORBEAM: return out + "/TRACTORBEAM";
        case TAG_AIRLOCK: return out + format("/AIRLOCK:%d", n);
        case TAG_LAUNCHBAY: return out + format("/LAUNCHBAY:%d", n);
        case TAG_CARGOBAY: return out + "/CARGOBAY";
        default: return out + "UNKNOWN";
    }
}

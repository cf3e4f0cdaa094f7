// The explosion definitions: the file's reader and the sprites it puts on a
// model (see explosion_defs.h).
#include "render/model/explosion_defs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "render/model/model.h"
#include "render/model/tag.h"

// Splits at line feeds and drops one carriage return before each. "a\r\n\nb" gives "a", "" and
// "b"; a final line feed adds no empty line, and null data gives no lines. Empty lines must be
// kept, since they end a section.
explosion_def_file explosion_def_file::from_text(const char* data, size_t size) {
    explosion_def_file file;
    size_t at = 0;
    while (data && at < size) {
        const void* feed = std::memchr(data + at, '\n', size - at);
        const size_t end = feed ? size_t(static_cast<const char*>(feed) - data) : size;
        size_t stop = end;
        if (stop > at && data[stop - 1] == '\r') --stop;
        // A carriage return alone on its line still ends a definition.
        if (stop == at && end > at) file.lines.emplace_back("\r");
        else file.lines.emplace_back(data + at, std::min(stop - at, explosion_def_line_max));
        at = end + 1;
    }
    return file;
}

// Returns the index of the line after the heading, so a hit is at least 1 and may equal the line
// count when the heading comes last. The first match wins, and text after the closing bracket is
// ignored.
int explosion_def_file::find_section(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty() || line[0] != '[') continue;
        const size_t close = line.find(']');
        if (close == std::string::npos) continue;
        if (same_text_nocase(line.substr(1, close - 1), name)) return int(i + 1);
    }
    return -1;
}

// An indented line ends a section just as an empty one does. A line starting with ";" does not;
// the caller skips it.
bool explosion_def_ends_section(const std::string& line) {
    return line.empty() || line[0] == '[' || line[0] == ' ' || line[0] == '\t' || line[0] == '\r';
}

namespace {

// "model.effect.mod": the kind of the effect word and the two names, each
// cut to 31 characters; no kind without two points or with an empty name.
void explosion_def_effect(const std::string& text, explosion_def_line& out) {
    // Only the first two points divide the text: "tank.smoke.dark.big" gives model "tank", word
    // "smoke" and mod "dark.big".
    const size_t first = text.find('.');
    const size_t second = first == std::string::npos ? first : text.find('.', first + 1);
    if (second == std::string::npos) return;
    const std::string model = text.substr(0, first);
    const std::string word = text.substr(first + 1, second - first - 1);
    const std::string mod = text.substr(second + 1);
    if (model.empty() || mod.empty()) return;
    struct kind_row {
        const char* word;
        int32_t kind;
    };
    static constexpr kind_row kinds[] = {{"shockwave", 2}, {"shockwave3d", 3}, {"smoke", 4}, {"sparks", 5}};
    // The word must match in lower case. An unknown word leaves the kind at its default, yet both
    // names are still stored.
    for (const kind_row& row : kinds)
        if (word == row.word) out.effect_kind = row.kind;
    // This cut bounds the lengths that applyExplosionDefinition later copies into the tag's fixed
    // arrays.
    out.effect_model = model.substr(0, explosion_def_name_max);
    out.effect_mod = mod.substr(0, explosion_def_name_max);
}

}  // namespace

// Needs four commas; what follows the fourth stays whole. "body,2,tank.smoke.dark,1,a,b" gives
// node "body", size "2", the centre flag set and tag text "a,b". On false, out has been reset to
// its defaults.
bool explosion_def_parse_line(const std::string& line, explosion_def_line& out) {
    out = {};
    size_t commas[4];
    size_t from = 0;
    for (size_t& c : commas) {
        c = line.find(',', from);
        if (c == std::string::npos) return false;
        from = c + 1;
    }
    out.node = line.substr(0, commas[0]);
    out.size = line.substr(commas[0] + 1, commas[1] - commas[0] - 1);
    explosion_def_effect(line.substr(commas[1] + 1, commas[2] - commas[1] - 1), out);
    out.centre_flag = line.substr(commas[2] + 1, commas[3] - commas[2] - 1) == "1";
    out.tag_text = line.substr(commas[3] + 1);
    return true;
}

// Returns 1 when the section is missing, before any tag is removed, and otherwise 0, even if no
// line matched a node.
int zrModel::applyExplosionDefinition(const explosion_def_file& file, const char* name, bool replace) {
    const int first = file.find_section(name);
    if (first < 0) return 1;
    if (replace) removeExplosionTags();

    zrVector a, b;
    getTransformedBounds(&a, &b);
    // The default side of a sprite: extents of 2, 4 and 6 give 4.
    const float meanExtent = (std::fabs(b.x - a.x) + std::fabs(b.y - a.y) + std::fabs(b.z - a.z)) / 3.0f;
    const char* meshName = getMeshName();

    for (size_t i = size_t(first); i < file.lines.size(); ++i) {
        const std::string& text = file.lines[i];
        if (explosion_def_ends_section(text)) break;
        if (text[0] == ';') continue;
        explosion_def_line line;
        if (!explosion_def_parse_line(text, line)) continue;
        // A line without a node name belongs to the root alone; the others apply to each node
        // whose mesh has that name, in any letter case.
        const bool rootLine = line.node.empty();
        if (rootLine && parent) continue;
        if (!rootLine && !(meshName && same_text_nocase(line.node, meshName))) continue;

        const float side = line.size.empty() ? meanExtent : std::strtof(line.size.c_str(), nullptr);
        // Text that is no number reads as 0, and an infinite or NaN size is turned into 0, so the
        // corners stay finite.
        const float h = std::isfinite(side) ? side / 2 : 0.0f;
        zrVector v(0, 0, 0);
        if (rootLine) {
            if (line.centre_flag) {
                v.y = (a.y + b.y) * 0.5f;
                v.z = (a.z + b.z) * 0.5f;
            }
        } else {
            zrVector lo(0, 0, 0), hi(0, 0, 0);
            getMeshBounds(&lo, &hi);
            v = (lo + hi) * 0.5f;
        }

        zrTag tag;
        // The text is parsed first because the assignments below must win over whatever it set.
        parseTag(&tag, line.tag_text.c_str());
        tag.pointCount = 4;
        // The corners form a level square around v. With side 4 and v at (0, 1, 0) they are (2, 1,
        // 2), (-2, 1, 2), (-2, 1, -2) and (2, 1, -2).
        tag.points[0] = v + zrVector(h, 0, h);
        tag.points[1] = v + zrVector(-h, 0, h);
        tag.points[2] = v + zrVector(-h, 0, -h);
        tag.points[3] = v + zrVector(h, 0, -h);
        tag.colour = 0xFFFCFC54u;
        tag.setEffectKind(line.effect_kind);
        if (!line.effect_model.empty()) {
            // Both arrays are zeroed first because only the names' own characters are copied,
            // without a closing zero.
            std::memset(tag.label, 0, sizeof tag.label);
            std::memset(tag.effectModel, 0, sizeof tag.effectModel);
            std::memcpy(tag.label, line.effect_mod.data(), line.effect_mod.size());
            std::memcpy(tag.effectModel, line.effect_model.data(), line.effect_model.size());
        }
        addTag(&tag);
    }

    // Each child repeats the search with its own bounds and mesh name. The result can be dropped,
    // as the section is known to exist.
    for (int c = 0; c < childCount; ++c)
        if (children[c]) children[c]->applyExplosionDefinition(file, name, replace);
    return 0;
}

void zrModel::removeExplosionTags() {
    // link points at the pointer that leads to the current tag, so the head of the list is removed
    // like any other. After a removal it stays put, because it already leads to the next tag.
    zrTag** link = &tags;
    while (*link) {
        zrTag* t = *link;
        // Only TAG_ANIMATE tags are turned into text and searched; other kinds give an empty
        // string and stay. The match is "xpl" or "XPL", not mixed case.
        const std::string text = t->kind == TAG_ANIMATE ? formatTag(*t) : std::string();
        if (text.find("xpl") != std::string::npos || text.find("XPL") != std::string::npos) {
            *link = t->next;
            delete t;
            --tagCount;
        } else {
            link = &t->next;
        }
    }
}

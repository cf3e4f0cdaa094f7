// The crew portrait panel (see crew_portrait.h).
#include "command/crew_portrait.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "command/cockpit_standins.h"
#include "command/radio.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
#include "player/player.h"
#include "scene/scene.h"

namespace {

// Draws one person's portrait, a column of gauges and the name. crew_portrait_draw gathers the
// gauge lines that apply to the person into a vector, bottom line first, and then draws them in
// one pass; the two other public functions give it the picture's file name and the fill of the
// gauges that show counts. It sets crew_panel_drawn false at the start and true at the end, so
// false after a call means that it left early.
constexpr uint16_t icon_officer = 0x1007, icon_pilot = 0x1008, icon_marine_first = 0x1009, icon_marine_last = 0x100F;

bool is_marine_icon(uint16_t icon) { return icon >= icon_marine_first && icon <= icon_marine_last; }

// One gauge line of the panel.
struct panel_line {
    const char* label;
    int fill;
    int number;
    bool show_number;
    std::string text;
    bool solid;  // the plain gauge; else the ladder
};

// The cast gives null for a null person and for one that is no PILOT_CLASS; the panel then leaves
// the pilot lines out.
const PILOT_CLASS* pilot_record(const PERSON_CLASS* person) { return dynamic_cast<const PILOT_CLASS*>(person); }

}  // namespace

// Each full power of ten adds one equal step: 250 with 4 digits has the logarithm 2.39, cut to 2,
// and fills 50. Zero and negative counts are raised to 1 and fill 0.
int crew_panel_log_fill(int value, int limit, int digits) {
    if (digits <= 0) return 0;
    const int v = std::clamp(value, 1, std::max(limit, 1));
    // The small addition keeps an exact power such as 1000, whose logarithm could come out a hair
    // under 3, from being cut down to 2.
    return 100 * int(std::log10(double(v)) + 1e-9) / digits;
}

const char* crew_panel_portrait_name(int id) {
    if (id == 0) {
        // A picture set in the configuration wins for the player; an empty name falls back to the
        // default by sex.
        if (const char* own = config.playerImage(); own && own[0]) return own;
        return gamer && gamer->sex != 0 ? "FCMDR.BMP" : "MCMDR.BMP";
    }
    const uint16_t icon = person_icon_code(id);
    switch (icon) {
        case icon_officer: return person_portrait(id);
        // Pilots 9 to 16 have portraits of their own; other pilots share one picture.
        case icon_pilot: return id >= 9 && id <= 16 ? person_portrait(id) : "pilot.bmp";
        case 0x1009: return "MARINE_EFORCE.BMP";
        case 0x100A: return "MARINE_INFANTRY.BMP";
        case 0x100B: return "MARINE_SFORCE.BMP";
        case 0x100C: return "MARINE_AFORCE.BMP";
        case 0x100D: return "MARINE_RFORCE.BMP";
        case 0x100E: return "MARINE_ECORPS.BMP";
        case 0x100F: return "MARINE_MCORPS.BMP";
        case 0x1010: return "SENGINEER.BMP";
        case 0x1011: return "FENGINEER.BMP";
        case 0x1015: return "MEDIC.BMP";
        default: return nullptr;
    }
}

void crew_portrait_draw(int id, int /*mode*/, int column, int x, int y, int gauge_width, int line_height, int flags,
                        int colour) {
    // Recorded before the check for a dead person, so a call that draws nothing is recorded too.
    if (cockpit_call_recording) {
        char call[64];
        std::snprintf(call, sizeof call, "crew_portrait_draw %d,%d,%d", id, x, y);
        cockpit_call_record(call);
    }
    crew_panel_drawn = false;
    const PERSON_CLASS* person = person_by_id(id);
    // A missing record passes this test: the panel is still drawn, without the lines read from the
    // person.
    if (person && !person->is_alive()) return;
    const int pitch = gauge_width + 98;
    const int lx = w_units(column * pitch + 60) + x;
    const int gx = lx + h_units(20);
    const int gright = gx + w_units(gauge_width);
    const int h = h_units(line_height);
    const int font = h <= 11 ? 2 : 0;
    const uint32_t ink = uint32_t(colour) & 0xFF;

    if (flags & crew_panel_portrait) radio_portrait_box(column * pitch, crew_panel_portrait_name(id));

    // The lines bottom to top; a line is there only when its value is.
    std::vector<panel_line> lines;
    const bool numbers = !(flags & crew_panel_no_numbers);
    const uint16_t icon = person_icon_code(id);
    const PILOT_CLASS* pilot = icon == icon_pilot ? pilot_record(person) : nullptr;
    // A marine's CK line takes its kills from the player's record, person 0.
    const PILOT_CLASS* own = is_marine_icon(icon) && gamer ? pilot_record(gamer->person(0)) : nullptr;
    if (pilot || own) {
        const int kills = (pilot ? pilot : own)->combat_kills;
        lines.push_back({"CK", crew_panel_log_fill(kills, 10000, 4), kills, false, {}, false});
    }
    if (pilot) {
        lines.push_back({"CM", crew_panel_log_fill(pilot->combat_missions, 10000, 4), pilot->combat_missions, false,
                         {}, false});
        lines.push_back({"BA", pilot->bombing_accuracy, pilot->bombing_accuracy, false, {}, false});
        lines.push_back({"DF", pilot->dogfighting, pilot->dogfighting, false, {}, false});
    }
    if (id == 0 && (flags & crew_panel_points) && gamer)
        lines.push_back({"EP", crew_panel_log_fill(gamer->points, 1000000, 6), gamer->points, true, {}, true});
    if (person) {
        if (flags & crew_panel_training) lines.push_back({"AI", person->skill, person->skill, false, {}, false});
        char text[16];
        std::snprintf(text, sizeof text, "%d", person->fatigue);
        // Fatigue and hunger fill the other way round: fatigue 30 fills 70 while the number stays
        // 30. The line keeps its own copy of the text, so the buffer can be used again below.
        lines.push_back({"FF", 100 - person->fatigue, person->fatigue, numbers, text, false});
        std::snprintf(text, sizeof text, "%d%%", person->health);
        lines.push_back({"LF", person->health, person->health, numbers, text, false});
        // Held to 100 so that the inverted fill cannot drop below 0.
        const int hunger = std::min(person->hunger_percent(), 100);
        lines.push_back({"HF", 100 - hunger, hunger, numbers, {}, false});
    }
    if (id == 0)
        if (const dynamic* body = dynamics_player_craft()) {
            // Air is in milliseconds; a negative supply counts as none, and the divisor is kept at
            // 1 or more.
            const int air = std::max(body->air, 0);
            const int seconds = air / 1000;
            const int percent = muldiv_sat(100, air, std::max(dynamic::air_supply_ms(), 1));
            char text[16];
            // Minutes wrap at 100 to stay two digits wide: 6125 seconds show as 02:05.
            std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60 % 100, seconds % 60);
            lines.push_back({"O2", percent, percent, true, text, false});
        }

    // The lowest line ends 98 units below y, and each one drawn moves ly up by its height, so a
    // line left out leaves no gap.
    int ly = h_units(98) + y - h;
    for (const panel_line& l : lines) {
        // Drawn in two parts so that the 2 sits two pixels lower, as a subscript; its offset
        // follows the font.
        if (std::strcmp(l.label, "O2") == 0) {
            g2d_text_pal("O", lx, ly, 0, font, ink, false);
            g2d_text_pal("2", lx + (font == 0 ? 9 : 7), ly + 2, 0, font, ink, false);
        } else {
            g2d_text_pal(l.label, lx, ly, 0, font, ink, false);
        }
        hud_draw_gauge(gx, ly, gright, ly + h - h_units(1), l.fill, l.number, 1, false, l.show_number,
                       l.text.empty() ? nullptr : l.text.c_str(), l.solid);
        ly -= h;
    }

    if (flags & crew_panel_name) {
        char name[96] = "";
        if (id == 0) {
            // The length is bounded by the array, so a name that fills it without a terminator is
            // not read past its end.
            if (gamer)
                std::snprintf(name, sizeof name, "%s %.*s", player_rank_title(), int(strnlen(gamer->name, sizeof gamer->name)),
                              gamer->name);
        } else {
            person_name(name, sizeof name, id);
        }
        if (name[0]) g2d_text_pal(name, w_units(column * pitch + 1) + x, h_units(99) + y, 0, font, ink, false);
    }
    crew_panel_drawn = true;
}

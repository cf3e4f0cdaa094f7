// The tactical computer's medical bay: the patients in the carrier's medical
// bay and the dead or cloning officers and pilots, page by page, and the
// four treatments of the selected patient (heal with a medipak, clone,
// release, cure an infection or radiation).
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/shell.h"
#include "frontend/tactical.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

// Lists the people who belong on the medical screen as person slots in medbay_patients, then draws
// one page of them and offers treatments for the selected one. medical_bay_open builds the list
// and draws the first page, fe_run then delivers clicks to the row, arrow and treatment handlers,
// and medical_bay_close undoes the setup. Selection and hotspot values are indices into the list,
// while the medbay_can_ tests and medbay_treat take slots, so handlers convert before calling
// them. The list is built only on opening, so a treated patient keeps the same row until the
// screen is opened again.
std::vector<int> medbay_patients;
int medbay_page = 0;
// Index into medbay_patients, not a person slot; -1 means that no row is selected.
int medbay_selected = -1;
// First index is the treatment, second the look: 0 is the plain picture for an unavailable
// treatment, 1 the picture used as a live button.
fe_bitmap medbay_buttons[medbay_treatment_count][2];

namespace {

constexpr uint32_t mb_grey = 0xffaaaaaau, mb_black = 0xff000000u;
constexpr int mb_first_row = 100, mb_row_step = 16;
constexpr int mb_buttons_x = 500, mb_buttons_y = 150;
constexpr int mb_cloning_module = 23;       // the carrier's component and the asset's system
constexpr int mb_main_computer = 3;
constexpr int mb_cloning_power_system = 18;  // the POWER system "cloning module"
constexpr int mb_last_listed_slot = 196;     // the intruders follow

PERSON_CLASS* mb_person(int slot) { return gamer ? gamer->person(slot) : nullptr; }

bool mb_cloning(const PERSON_CLASS& p) { return (p.flags() & (person_cloning | person_cloning_suspended)) != 0; }

// Only the duty counts here; where the officer stands is not checked, unlike the message chosen in
// medical_bay_open.
bool mb_officer_on_station() {
    const PERSON_CLASS* mo = mb_person(medbay_medical_officer);
    return mo && mo->duty == duty_code::on_station;
}

// The medical officer treats when on station, and may always treat himself.
bool mb_treats(int slot) { return mb_officer_on_station() || slot == medbay_medical_officer; }

// Without a game the stock reads as zero, so tests that need supplies fail.
int mb_stock(int item) { return gamer ? gamer->get_item_count(item) : 0; }

void mb_draw_page();

// Repaints the rows in redraw mode, which leaves the hotspots made by mb_draw_page in place.
// Indices past the end of a short last page are ignored by medbay_row_draw.
void mb_refresh() {
    const int first = medbay_page * medbay_rows_per_page;
    for (int i = first; i < first + medbay_rows_per_page; ++i) medbay_row_draw(i, true);
}

void mb_draw_headers() {
    fe_font_select(&fe_screen_font);
    fe_set_colour(mb_grey);
    fe_text(68, 50, 0, msgtree_lookup("TACTICAL_CREWSTAT1"));
    fe_text(68, 190, 2, msgtree_lookup("TACTICAL_CREWSTAT2"));
    fe_text(52, 190, 2, msgtree_lookup("TACTICAL_CREWSTAT3"));
    fe_text(52, 250, 2, msgtree_lookup("TACTICAL_CREWSTAT4"));
    fe_text(68, 250, 2, msgtree_lookup("TACTICAL_CREWSTAT5"));
    fe_text(68, 310, 2, msgtree_lookup("TACTICAL_CREWSTAT6"));
    fe_text(68, 460, 1, msgtree_lookup("TACTICAL_CREWSTAT7"));
    if (gfx) {
        g2d_fill_rect(50, 84, 460, 84, mb_grey, false);
        g2d_fill_rect(50, 86, 460, 86, mb_grey, false);
    }
    fe_font_select(nullptr);
}

void mb_draw_page() {
    const int w = fe_arrows[0][1].width;
    // The width runs from the arrows' left edge at 45 - w through column 461, so arrows and rows
    // are wiped together.
    fe_restore_background(100, 45 - w, 321, 461 - (45 - w) + 1);
    // The old page's row and arrow hotspots must go before new ones are added, since their values
    // are list indices of the page being left.
    fe_clear_layers(3, true);
    if (medbay_page > 0) fe_bitmap_button(&fe_arrows[0][1], 100, 45 - w, 3, -1, medbay_page_arrow);
    else fe_arrows[0][0].blit(100, 45 - w, true);
    // The next arrow is live only if the following page would start inside the list. With 20
    // patients and 10 rows a page, page 0 gives 10 < 20 and page 1 gives 20 < 20, so the second
    // page is the last.
    if ((medbay_page + 1) * medbay_rows_per_page < int(medbay_patients.size()))
        fe_bitmap_button(&fe_arrows[1][1], 120, 45 - w, 3, 1, medbay_page_arrow);
    else
        fe_arrows[1][0].blit(120, 45 - w, true);
    const int first = medbay_page * medbay_rows_per_page;
    for (int i = first; i < first + medbay_rows_per_page; ++i) medbay_row_draw(i, false);
}

}  // namespace

bool medbay_listed(int slot) {
    if (slot < 0 || slot > mb_last_listed_slot) return false;
    const PERSON_CLASS* p = mb_person(slot);
    if (!p || !p->is_real()) return false;
    const int flags = p->flags();
    // Vacancy is compared with the whole flag word, whereas dead and cloning are tested as single
    // bits.
    const bool in_bay = p->duty == duty_code::medibay && p->location_id == medbay_location && flags != person_vacant;
    // Officers and pilots are listed while dead or cloning wherever they lie.
    if (slot <= 16) return in_bay || (flags & (person_dead | person_cloning | person_cloning_suspended)) != 0;
    return in_bay && flags != person_dead;
}

void medbay_build_list() {
    medbay_patients.clear();
    for (int slot = 0; slot <= mb_last_listed_slot; ++slot)
        if (medbay_listed(slot)) medbay_patients.push_back(slot);
}

// Heal needs a medipak in stock, a patient on medical bay duty with health below 100, and someone
// allowed to treat.
bool medbay_can_heal(int slot) {
    const PERSON_CLASS* p = mb_person(slot);
    return p && mb_treats(slot) && !mb_cloning(*p) && mb_stock(medbay_medipak) > 0 && p->duty == duty_code::medibay &&
           p->health < 100;
}

// Only dead people in slots 0 to 16 qualify, and no supplies are needed. The carrier must have an
// intact cloning module, run by either a working main computer or the medical officer on station.
bool medbay_can_clone(int slot) {
    const PERSON_CLASS* p = mb_person(slot);
    const AssetClass* a = player_asset_class();
    if (!p || !a || !a->has_system(mb_cloning_module)) return false;
    if (!(p->flags() & person_dead) || mb_cloning(*p) || slot > 16) return false;
    // gamer needs no check of its own here: mb_person returns a person only when gamer is set.
    if (gamer->components[mb_cloning_module].is_destroyed()) return false;
    return !gamer->components[mb_main_computer].is_destroyed() || mb_officer_on_station();
}

// Release needs neither supplies nor the medical officer, just a living patient on medical bay
// duty who is not being cloned.
bool medbay_can_release(int slot) {
    const PERSON_CLASS* p = mb_person(slot);
    if (!p) return false;
    const int flags = p->flags();
    return flags != person_vacant && !(flags & person_dead) && !mb_cloning(*p) && p->duty == duty_code::medibay;
}

bool medbay_can_cure(int slot) {
    const PERSON_CLASS* p = mb_person(slot);
    if (!p || !mb_treats(slot) || mb_cloning(*p) || p->duty != duty_code::medibay) return false;
    const int flags = p->flags();
    // Radiation asks for more than one vacpak because its treatment uses two; an infection needs a
    // single medipak.
    return ((flags & person_infected) && mb_stock(medbay_medipak) > 0) ||
           ((flags & person_radiated) && mb_stock(medbay_vacpak) > 1);
}

bool medbay_can_treat(int treatment, int slot) {
    switch (treatment) {
        case medbay_heal: return medbay_can_heal(slot);
        case medbay_clone: return medbay_can_clone(slot);
        case medbay_release: return medbay_can_release(slot);
        case medbay_cure: return medbay_can_cure(slot);
        default: return false;
    }
}

// Tests the treatment again before changing anything and returns false if it is refused, so
// callers may pass stale choices. A passed test also guarantees that the person and gamer exist.
bool medbay_treat(int treatment, int slot) {
    if (!medbay_can_treat(treatment, slot)) return false;
    PERSON_CLASS* p = mb_person(slot);
    GAMER_CLASS& g = *gamer;
    switch (treatment) {
        case medbay_heal:
            g.start_healing(slot);
            g.change_item_count(medbay_medipak, -1);
            break;
        case medbay_clone: {
            // The module is switched on by its minimum when the ship has the
            // power to spare; without it cloning waits, suspended.
            const power_entry* entry = g.power_entry_of(mb_cloning_power_system);
            const int minimum = entry ? entry->minimum : 0;
            const int setting = g.system_power(mb_cloning_power_system);
            // A module that already has power is used as it is. With the setting at 0 and a
            // minimum of 5, a balance of 7 switches it on, while a balance of 3 leaves the power
            // alone and takes the suspended path.
            if (setting > 0 || g.power_balance() >= minimum) {
                if (setting == 0 && entry) g.change_power(g.power_index_of(mb_cloning_power_system), minimum);
                p->on_event(2);
            } else {
                // Event 3 follows event 2 because cloning has to be started before it can be
                // suspended.
                p->on_event(2);
                p->on_event(3);
            }
            break;
        }
        case medbay_release: g.set_person_duty(slot, duty_code::none); break;
        case medbay_cure:
            if (p->flags() & person_infected) {
                g.change_item_count(medbay_medipak, -1);
                g.cure_person(slot);
            } else {
                g.change_item_count(medbay_vacpak, -2);
                p->clear_flags(person_radiated);
            }
            break;
        default: return false;
    }
    return true;
}

medbay_row medbay_row_texts(int slot) {
    medbay_row row;
    const PERSON_CLASS* p = mb_person(slot);
    if (!p) return row;
    const int flags = p->flags();
    if (flags == person_vacant) row.name = "VACANT";
    else if (slot >= 1 && slot <= 8) row.name = tactical_officer_title(slot);
    else row.name = gamer->person_name(slot);
    const bool alive = p->is_alive();
    row.life = alive ? std::to_string(int{p->health}) : "N/A";
    row.fatigue = alive ? std::to_string(int{p->fatigue}) : "N/A";
    row.status = p->status_text();
    // The || binds tighter than the ?:, so either medical bay duty or the dead flag selects the
    // status text. A patient just released fails both and reads RELEASED.
    row.treatment = p->duty == duty_code::medibay || (flags & person_dead) ? gamer->person_status_text(slot) : "RELEASED";
    return row;
}

// With redraw false the row also gets its hotspot; with redraw true the old pixels are erased
// first and the existing hotspot is kept, so repainting never stacks up hotspots.
void medbay_row_draw(int index, bool redraw) {
    if (index < 0 || index >= int(medbay_patients.size()) || !gamer) return;
    const int slot = medbay_patients[size_t(index)];
    // The index counts through the whole list, so the remainder gives the place on the page: the
    // third row is drawn at 100 + 2 * 16 = 132.
    const int y = mb_first_row + (index % medbay_rows_per_page) * mb_row_step;
    fe_font_select(&fe_screen_font);
    if (redraw) fe_restore_background(y - 4, 50, 19, 412);
    else fe_area_button(y - 2, 50, y + 14, 460, 3, index, medbay_row_clicked);
    const uint32_t colour = gamer->person_colour(slot);
    // The selected row is inverted: a bar in the person's colour with black text on it.
    if (index == medbay_selected) {
        if (gfx) g2d_fill_rect(50, y - 3, 460, y + 12, colour, false);
        fe_set_colour(mb_black);
    } else {
        fe_set_colour(colour);
    }
    fe_set_text_background(mb_black);
    const medbay_row row = medbay_row_texts(slot);
    fe_text(y, 50, 0, row.name.c_str());
    fe_text(y, 190, 2, row.life.c_str());
    fe_text(y, 250, 2, row.fatigue.c_str());
    fe_text(y, 310, 2, row.status.c_str());
    fe_text(y, 460, 1, row.treatment.c_str());
    fe_set_text_background(0);
    fe_font_select(nullptr);
}

// Any index outside the list, such as -1, just empties the panel. Otherwise the panel is rebuilt
// from the current tests and stock.
void medbay_show_treatments(int index) {
    fe_clear_layers(4, true);
    const fe_bitmap& shape = medbay_buttons[0][1];
    if (index < 0 || index >= int(medbay_patients.size())) {
        // Seven entries, four treatments and three stock lines, each take the button height plus
        // 10, hence 7 * height + 70.
        fe_restore_background(mb_buttons_y, mb_buttons_x, 7 * shape.height + 70, shape.width);
        return;
    }
    const int slot = medbay_patients[size_t(index)];
    int y = mb_buttons_y;
    for (int t = 0; t < medbay_treatment_count; ++t, y += shape.height + 10) {
        if (medbay_can_treat(t, slot)) fe_bitmap_button(&medbay_buttons[t][1], y, mb_buttons_x, 4, index, medbay_treatment_clicked);
        else medbay_buttons[t][0].blit(y, mb_buttons_x, true);
    }
    static const char* const labels[3] = {"MEDIPAK:", "VACPAK:", "NUTRIPAK:"};
    static const int items[3] = {medbay_medipak, medbay_vacpak, medbay_nutripak};
    fe_set_colour(mb_grey);
    // y carries on from the button loop, so the stock lines sit below the buttons. With a height
    // of 20 the buttons start at 150, 180, 210 and 240, and the stock lines at 270, 300 and 330.
    for (int k = 0; k < 3; ++k, y += shape.height + 10) {
        fe_restore_background(y, mb_buttons_x, shape.height, shape.width);
        fe_text(y, mb_buttons_x + 5, 0, labels[k]);
        // 495 is mb_buttons_x less 5, which puts the number five pixels inside the right edge,
        // matching the label's inset on the left.
        fe_text(y, 495 + shape.width, 1, std::to_string(mb_stock(items[k])).c_str());
    }
}

int medbay_row_clicked(fe_hotspot* spot) {
    if (!spot || spot->value < 0 || spot->value >= int(medbay_patients.size())) return 0;
    const int previous = medbay_selected;
    // The selection is cleared before the old row is redrawn, or that row would be painted
    // highlighted again.
    medbay_selected = -1;
    if (previous >= 0) medbay_row_draw(previous, true);
    medbay_selected = spot->value;
    medbay_show_treatments(medbay_selected);
    // The new row is drawn last because erasing a row covers y - 4 to y + 14 and cuts into a
    // neighbour's bar, which starts at y + 13 for the row below.
    medbay_row_draw(medbay_selected, true);
    return 0;
}

int medbay_page_arrow(fe_hotspot* spot) {
    if (!spot) return 0;
    const int next = medbay_page + spot->value;
    // The value is -1 or 1. With 25 patients and 10 rows a page, page 2 starts at 20 and is
    // accepted, while page 3 would start at 30 and is refused.
    if (next < 0 || next * medbay_rows_per_page >= int(medbay_patients.size())) return 0;
    medbay_page = next;
    medbay_selected = -1;
    medbay_show_treatments(-1);
    mb_draw_page();
    return 0;
}

int medbay_treatment_clicked(fe_hotspot* spot) {
    if (!spot || spot->value < 0 || spot->value >= int(medbay_patients.size())) return 0;
    int treatment = -1;
    // The hotspot's value holds the patient, so the treatment is recognised by the address of the
    // live picture it was registered with.
    for (int t = 0; t < medbay_treatment_count; ++t)
        if (spot->bitmap == &medbay_buttons[t][1]) treatment = t;
    // The test is made again at the click; a treatment no longer possible
    // does nothing.
    if (treatment < 0 || !medbay_treat(treatment, medbay_patients[size_t(spot->value)])) return 0;
    // After a treatment nobody is selected, so the row is repainted plain with its new status and
    // the patient must be clicked again for another treatment.
    medbay_selected = -1;
    medbay_show_treatments(-1);
    medbay_row_draw(spot->value, true);
    return 0;
}

void medical_bay_open() {
    fe_font_select(nullptr);
    fe_screen_begin("tac-med.bmp");
    for (int t = 0; t < medbay_treatment_count; ++t)
        for (int s = 0; s < 2; ++s) {
            char name[32];
            std::snprintf(name, sizeof name, "tmb%d%d.bmp", t, s);
            medbay_buttons[t][s].release();
            medbay_buttons[t][s].load(nullptr, name);
        }
    medbay_build_list();
    const PERSON_CLASS* mo = mb_person(medbay_medical_officer);
    // The message requires the officer to be in the bay itself, a stricter test than the one that
    // permits treatment.
    const bool mo_in_bay = mo && mo->duty == duty_code::on_station && mo->location_id == medbay_location;
    fe_set_colour(mb_grey);
    fe_text(420, 470, 2, msgtree_lookup(mo_in_bay ? "TACTICAL_MO1" : "TACTICAL_MO2"));
    medbay_page = 0;
    medbay_selected = -1;
    fe_clear_layers(2, true);
    // An empty list shows one message in place of headers, rows and arrows.
    if (!medbay_patients.empty()) {
        mb_draw_headers();
        mb_draw_page();
    } else {
        fe_set_colour(mb_grey);
        fe_text(200, 320, 2, msgtree_lookup("TACTICAL_MEDIBAY"));
    }
    // Installed last, once the list, page and selection that mb_refresh relies on are set.
    fe_refresh_callback = mb_refresh;
}

void medical_bay_close() {
    // The callback goes first so that no refresh can paint patient rows once this screen is being
    // taken down.
    fe_refresh_callback = nullptr;
    for (auto& pair : medbay_buttons)
        for (fe_bitmap& b : pair) b.release();
    fe_clear_layers(2, true);
}

int medical_bay_screen() {
    medical_bay_open();
    const int result = fe_run();
    medical_bay_close();
    return result;
}

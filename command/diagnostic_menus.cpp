// The developer's diagnostic menus (see diagnostic_menus.h).
#include "command/diagnostic_menus.h"

#include <new>
#include <string>

#include "ai/ai.h"
#include "command/menu_protocol.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Builds and runs a tree of debug menus that change the live world. A handler called with a null
// menu builds its rows; called with the open menu it acts on the row and returns the same menu to
// stay open, a child to go deeper, or menu_done() to finish. Progress is kept in the diag_
// globals: the root sets diag_mode, the class menus lead from diag_class to a concrete class, and
// that choice remakes or creates an object. After a creation, diag_created carries the object on
// to the cargo menu, or to race and then caste. Creating needs diag_region and diag_subject set
// beforehand.
int diag_mode = 0;
region* diag_region = nullptr;
dynamic* diag_subject = nullptr;
const class_entry* diag_class = nullptr;
platform::handle32 diag_created;
// Entry i belongs to action i + 1 of the class menu. Entries from the count upwards are left from
// earlier builds and must not be read.
const class_entry* diag_class_rows[diag_row_cap] = {};
int diag_class_count = 0;
const class_entry* diag_object_rows[diag_row_cap] = {};
int diag_object_count = 0;

const diag_colour_row diag_colour_rows[diag_colour_row_count] = {
    {"Friendly", 10}, {"Independent", 101}, {"Enemy", 79},       {"Disabled", 7},  {"Threat", 15},
    {"Tractor", 11},  {"Fatal", 14},        {"Undefined/Neutral", 9}, {"SOS", 8},   {nullptr, 0},
    {"Planet", 99},   {"Moon", 40},         {"Jumpgate", 111},   {"Fluxfield", 92}, {"Wormhole", 127},
    {"Blackhole/Debris Field/Hazard", 74},
};

// The order matters: row i is flipped by action dg_row_first_switch + i of the root menu, so a new
// switch needs its row here and a higher diag_switch_count.
const diag_switch_row* diag_switch_rows() {
    static const diag_switch_row rows[diag_switch_count] = {
        {"Disable Collision Detect ~", &disable_collision_detect},
        {"Disable Object Tracking ~", &disable_object_tracking},
        {"Disable Missile Tracking ~", &disable_missile_tracking},
        {"Disable Gun Tracking ~", &disable_gun_tracking},
        {"Disable Turret Tracking ~", &disable_turret_tracking},
        {"Disable Beam Rendering ~", &disable_beam_rendering},
        {"Disable Laser Rendering ~", &disable_laser_rendering},
        {"Disable Planet Rendering ~", &disable_planet_rendering},
        {"Disable Dynamic Rendering ~", &disable_dynamic_rendering},
        {"Disable Shield Anims ~", &disable_shield_anims},
        {"Disable Font Display ~", &disable_font_display},
        {"Disable Icon Display ~", &disable_icon_display},
    };
    return rows;
}

namespace {

// A table must outlive the call that builds its menu, because the row is looked up in it by a
// later call of the same handler.
menu_action_table dg_diagnostics_table, dg_modify_table, dg_class_menu_table, dg_object_menu_table, dg_race_table, dg_caste_table,
    dg_cargo_table, dg_switch_table, dg_colour_table;

constexpr int dg_race_rows = race_count;
constexpr int dg_caste_rows = 20;
// One row for CC, three groups of 16 and one for FP: 1 + 48 + 1 = 50.
constexpr int dg_switch_rows = 50;
// Indices into cargo_scratch in the order of the cargo menu's rows: the second row, Plutonium,
// sets entry 67.
constexpr int dg_cargo_items[] = {71, 67, 58};
constexpr int dg_cargo_amount = 450;

// Numbers the rows in the order of the text built in menu_diagnostics, leaving out the title and
// the separators. The switches take 7 to 18 and the colour check 19, so a row added to that text
// must be added here at the same place.
enum {
    dg_row_modify_self = 1,
    dg_row_modify_target,
    dg_row_create,
    dg_row_switch_to,
    dg_row_kill,
    dg_row_destroy,
    dg_row_first_switch,
    dg_row_colours = dg_row_first_switch + diag_switch_count,
};

std::string dg_class_name(const class_entry* e) { return popup_text_plain(e && e->name ? e->name.get() : ""); }

// The player's craft's target when it is a placed, full object.
dynamic* dg_player_target() {
    craft_record* c = craft_record_of(dynamics_player_craft());
    dynamic* t = c ? dynamic_resolve(c->craft_target) : nullptr;
    constexpr uint32_t full = object_placed | object_is_dynamic;
    // Both flags must be set, hence the comparison with the whole mask rather than a test for
    // nonzero.
    return t && (t->flags & full) == full ? t : nullptr;
}

dynamic* dg_created() { return dynamic_resolve(diag_created); }

void dg_rebuild_contacts() { contact_count = -1; }

// A class the object definitions know (the class tree may name more).
bool dg_usable_class(const class_entry* e) { return e && e->object_type > 0 && e->object_type < objdef_count; }

// Remakes an existing object as class `e` where it stands in its region's
// list.
void dg_remake(dynamic& object, const class_entry& e, bool inventory) {
    // Region and list link are read before the release, and the link is put back after init, so
    // that the objects behind this one stay reachable in the region's list. The object keeps its
    // address, so pointers to it still hold.
    region* r = region_from_handle(object.region);
    const platform::handle32 next = object.next;
    object.release(false);
    object.init(r, e.object_type, nullptr, true, false);
    object.next = next;
    if (inventory) fp_init_inventory(object, 0, 0, 0);
}

// A new object of class `e` beside the subject, facing away from it.
dynamic* dg_create_beside(const class_entry& e) {
    // The non-throwing form returns null when memory runs out; that is reported here, and the
    // caller closes the menu.
    dynamic* object = new (std::nothrow) dynamic;
    if (!object) {
        memory_allocation_failed("Zrmenus", __LINE__);
        return nullptr;
    }
    object->init(diag_region, e.object_type, nullptr, false, true);
    // The inventory comes first, since the weapon is chosen from it.
    if (object->is_person()) {
        fp_init_inventory(*object, 0, 0, 0);
        fp_select_best_weapon(*object, 0);
    }
    dynamic* subject = diag_subject;
    // The distance is the sum of both radii, so the two spheres just touch: radii 30 and 10 put
    // the centres 40 apart.
    dynamic::place_at_local_offset(subject, object, vec3d(double(subject->radius) + object->radius, 0, 0),
                                   vec3d(1048576.0, 0, 0));
    // Beside a subject that can move, the new object takes over its velocity and does not fall
    // behind at once; beside another it starts at rest.
    const bool moving = (subject->flags & (object_is_dynamic | object_is_shot)) != 0;
    object->velocity = moving ? subject->velocity : vec3d{};
    order_stop(*object);
    // After the subject in its list; a subject of another region (the map
    // may follow one across) gives no place in this one.
    diag_region->add_dynamic(object, region_from_handle(subject->region) == diag_region ? subject : nullptr);
    dg_rebuild_contacts();
    // With the player's craft as subject, the new object also becomes that craft's target.
    if (subject == dynamics_player_craft())
        if (craft_record* c = craft_record_of(subject)) c->craft_target = head_handle(object);
    return object;
}

}  // namespace

popup_menu* menu_diagnostics(popup_menu* menu, int row) {
    if (!menu) {
        diag_created = {};
        diag_class = nullptr;
        std::string text =
            "Diagnostic Menu|-|Modify Self @|Modify Target @|Create @|-|Switch To @|-|Kill Alter Ego|Destroy Alter "
            "Ego Asset";
        const diag_switch_row* switches = diag_switch_rows();
        for (int i = 0; i < diag_switch_count; ++i) {
            text += "|";
            text += switches[i].text;
            // The star shows the state at the time of building. Flipping a switch closes the menu,
            // so the next opening shows the new state.
            if (*switches[i].value) text += '*';
        }
        text += "|-|Check Menu Colours";
        return menu_build_rows(menu_diagnostics, dg_diagnostics_table, text);
    }
    const int n = dg_diagnostics_table.action(row);
    switch (n) {
        case dg_row_modify_self:
        case dg_row_modify_target:
            // Set before the child opens: the race, caste and object menus further down read it to
            // know what to change.
            diag_mode = n == dg_row_modify_self ? 0 : 1;
            return menu_open_child(menu, menu_diag_modify);
        case dg_row_create: diag_mode = 2; return menu_open_child(menu, menu_diag_select_class);
        case dg_row_switch_to: return menu_open_child(menu, menu_diag_switch_to);
        case dg_row_kill:
            if (PERSON_CLASS* p = gamer ? gamer->person(0) : nullptr) p->kill();
            return menu_done();
        case dg_row_destroy:
            if (dynamic* craft = dynamics_player_craft()) craft->destroy(nullptr, false, "Menu Cheat");
            return menu_done();
        case dg_row_colours: return menu_open_child(menu, menu_diag_colours);
        default: break;
    }
    // Action 9, for example, is entry 9 - 7 = 2, the missile tracking switch.
    if (n >= dg_row_first_switch && n < dg_row_colours) {
        uint8_t& value = *diag_switch_rows()[n - dg_row_first_switch].value;
        value = value == 0 ? 1 : 0;
        return menu_done();
    }
    return menu;
}

popup_menu* menu_diag_modify(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_diag_modify, dg_modify_table, "Modify|-|Race @|Caste @|Class @");
    switch (dg_modify_table.action(row)) {
        case 1: return menu_open_child(menu, menu_diag_set_race);
        case 2: return menu_open_child(menu, menu_diag_set_caste);
        // The class path takes two menus, first an abstract class and then a concrete one below
        // it; race and caste apply at once.
        case 3: return menu_open_child(menu, menu_diag_select_class);
        default: return menu;
    }
}

popup_menu* menu_diag_select_class(popup_menu* menu, int row) {
    if (!menu) {
        diag_class_count = 0;
        diag_class = nullptr;
        std::string text = "Select Class|-";
        // Lists the abstract classes alone, up to the cap. Text row and array entry are added
        // together, which keeps action n on entry n - 1.
        for (const class_entry& e : class_table) {
            if (diag_class_count == diag_row_cap) break;
            if (!e.is_abstract()) continue;
            text += "|" + dg_class_name(&e) + "@";
            diag_class_rows[diag_class_count++] = &e;
        }
        return menu_build_rows(menu_diag_select_class, dg_class_menu_table, text);
    }
    const int n = dg_class_menu_table.action(row);
    // Anything that is not a class row leaves the menu open and keeps the index below inside the
    // array.
    if (n < 1 || n > diag_class_count) return menu;
    diag_class = diag_class_rows[n - 1];
    return menu_open_child(menu, menu_diag_select_object);
}

popup_menu* menu_diag_select_object(popup_menu* menu, int row) {
    if (!menu) {
        diag_object_count = 0;
        std::string text = "Select Object|-";
        for (const class_entry& e : class_table) {
            if (diag_object_count == diag_row_cap) break;
            // Keeps the concrete classes below the one picked; with none picked the menu has no
            // class rows.
            if (e.is_abstract() || !diag_class || !e.derives_from(diag_class)) continue;
            text += "|" + dg_class_name(&e) + "@";
            diag_object_rows[diag_object_count++] = &e;
        }
        return menu_build_rows(menu_diag_select_object, dg_object_menu_table, text);
    }
    const int n = dg_object_menu_table.action(row);
    if (n < 1 || n > diag_object_count) return menu;
    const class_entry* e = diag_object_rows[n - 1];
    // A class without a valid object definition changes nothing, and the menu still closes. The
    // check also bounds object_type before it indexes objdef_table below.
    if (dg_usable_class(e)) {
        if (diag_mode == 0) {
            // The player's craft gets a fresh inventory whatever the new class is; a target gets
            // one only when the new class is a person.
            if (dynamic* craft = dynamics_player_craft()) dg_remake(*craft, *e, true);
        } else if (diag_mode == 1) {
            if (dynamic* target = dg_player_target()) dg_remake(*target, *e, objdef_table[size_t(e->object_type)].is_person());
        } else if (diag_mode == 2 && diag_region && diag_subject) {
            dynamic* object = dg_create_beside(*e);
            if (!object) return menu_done();
            // Stored before the child opens, because the cargo, race and caste menus reach the new
            // object through this handle.
            diag_created = head_handle(object);
            return menu_open_child(menu, class_type_of(*object) == 4 ? menu_diag_set_cargo : menu_diag_set_race);
        }
    }
    dg_rebuild_contacts();
    return menu_done();
}

popup_menu* menu_diag_set_race(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = "Set Race|-";
        for (int r = 0; r < dg_race_rows; ++r) text += "|" + popup_text_plain(race_name(r));
        return menu_build_rows(menu_diag_set_race, dg_race_table, text);
    }
    const int n = dg_race_table.action(row);
    if (n < 1 || n > dg_race_rows) return menu;
    const uint8_t race = uint8_t(n - 1);
    if (diag_mode == 0) {
        // The choice is stored in the player record first, then applied from there; without a
        // player record the apply step still runs.
        if (gamer) gamer->race = race;
        apply_player_race_caste();
    } else if (diag_mode == 1) {
        if (dynamic* t = dg_player_target()) t->race = race;
    } else if (dynamic* object = dg_created()) {
        object->race = race;
        dg_rebuild_contacts();
        // A new object goes on to its caste. If it has left the world meanwhile, its handle gives
        // null and the chain ends below instead.
        return menu_open_child(menu, menu_diag_set_caste);
    }
    dg_rebuild_contacts();
    return menu_done();
}

popup_menu* menu_diag_set_caste(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = "Set Caste|-";
        for (int c = 0; c < dg_caste_rows; ++c) text += "|" + popup_text_plain(caste_name(c));
        return menu_build_rows(menu_diag_set_caste, dg_caste_table, text);
    }
    const int n = dg_caste_table.action(row);
    if (n < 1 || n > dg_caste_rows) return menu;
    const uint8_t caste = uint8_t(n - 1);
    // The same three cases as for race: the player, the target, or the object just created. In
    // each of them the chain ends here.
    if (diag_mode == 0) {
        if (gamer) gamer->caste = caste;
        apply_player_race_caste();
    } else if (diag_mode == 1) {
        if (dynamic* t = dg_player_target()) t->caste = caste;
    } else if (dynamic* object = dg_created()) {
        object->caste = caste;
    }
    dg_rebuild_contacts();
    return menu_done();
}

popup_menu* menu_diag_set_cargo(popup_menu* menu, int row) {
    if (!menu) return menu_build_rows(menu_diag_set_cargo, dg_cargo_table, "Set Cargo|-|Radine|Plutonium|Iridium");
    const int n = dg_cargo_table.action(row);
    if (n < 1 || n > 3) return menu;
    if (dynamic* object = dg_created()) {
        // The scratch is emptied and loaded with the object's own cargo before one entry is
        // changed, so writing it back keeps the other goods and brings in nothing left from an
        // earlier use.
        cargo_scratch_clear();
        cargo_to_scratch(*object);
        // Replaces the amount of this item, it does not add to it.
        cargo_scratch[dg_cargo_items[n - 1]] = dg_cargo_amount;
        cargo_from_scratch(*object);
        // Comes after the write, so whoever sees the new revision finds the new contents.
        object->bump_contents_revision();
    }
    dg_rebuild_contacts();
    return menu_done();
}

popup_menu* menu_diag_switch_to(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = "Switch To|-|CC";
        // CC is row 1, FC rows 2 to 17, SC 18 to 33 and OV 34 to 49. The slot is the row less one:
        // SC1 is row 18 and slot 17.
        for (const char* group : {"FC", "SC", "OV"})
            for (int i = 1; i <= 16; ++i) text += std::string("|") + group + std::to_string(i);
        text += "|FP";
        return menu_build_rows(menu_diag_switch_to, dg_switch_table, text);
    }
    const int n = dg_switch_table.action(row);
    if (n < 1) return menu;
    // The last row is the player's own body.
    const int slot = n == dg_switch_rows ? 66 : n - 1;
    const craft_record* craft = craft_record_at(slot);
    // A craft that is not in space is not switched to; the menu just closes.
    if (craft && craft->slot_state == slot_in_space) {
        // Read before the switch, since the player's craft is another one afterwards and the view
        // change needs the one left.
        dynamic* previous = dynamics_player_craft();
        player_switch_craft(slot);
        set_player_view_mode(previous, view_mode);
    }
    return menu_done();
}

popup_menu* menu_diag_colours(popup_menu* menu, int row) {
    if (!menu) {
        std::string text = "Check Menu Colours|-";
        for (const diag_colour_row& r : diag_colour_rows) {
            // The null name makes the separator; it is tested before the name is added to the
            // text.
            if (!r.name) {
                text += "|-";
                continue;
            }
            // The colour follows the escape as one raw byte, not as digits: Enemy adds the single
            // character of code 79.
            text += "|\033c";
            text += char(r.colour);
            text += r.name;
        }
        return menu_build_rows(menu_diag_colours, dg_colour_table, text);
    }
    // A row here changes nothing, it just closes the menu.
    return dg_colour_table.action(row) > 0 ? menu_done() : menu;
}

void diag_forget_object(const object_core* object) {
    if (!object) return;
    // diag_subject is a bare pointer and would dangle once the object is freed, so this must run
    // before that. The handle is resolved and compared by address.
    if (diag_subject == object) diag_subject = nullptr;
    if (head_resolve(diag_created) == object) diag_created = {};
}

void diag_state_reset() {
    diag_mode = 0;
    diag_region = nullptr;
    diag_subject = nullptr;
    diag_class = nullptr;
    diag_created = {};
    // With the counts at zero the old array entries are out of reach, so the arrays need no
    // clearing.
    diag_class_count = diag_object_count = 0;
}

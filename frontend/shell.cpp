// The ship computer's shell: the dispatcher that runs the screens by id,
// the resources they share, the exit dialog and the start location.
#include "frontend/shell.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/logistix.h"
#include "frontend/commlink.h"
#include "frontend/config_screen.h"
#include "frontend/miscon.h"
#include "frontend/navitron.h"
#include "frontend/mpbrowse.h"
#include "frontend/roster.h"
#include "frontend/roster_profile.h"
#include "frontend/stand_ins.h"
#include "frontend/tactical.h"
#include "frontend/tradcom.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"

// While a series of screens runs, the dispatcher writes active_screen before calling
// fe_select_start_location, which reads it to tell which screen is being entered. When the series
// ends, fe_run_screens moves that value into return_screen and leaves the last dispatched id here,
// so a start of play through screen 4 ends with return_screen 4 and active_screen 20.
int16_t active_screen = 0;
int16_t return_screen = 0;
// One-shot argument for the next screen: fe_select_start_location turns it to upper case, reads it
// for screens 4, 5 and 17, and empties it whatever the screen.
char screen_message[64] = "";
uint8_t pending_navigation = 0;
uint8_t options_from_game = 0;
uint8_t roster_flag = 0;

fe_bitmap fe_arrows[6][2];
fe_bitmap fe_corners[4];
fe_bitmap fe_box;

// Copies of the player's ship kind and craft index, current only as of the last
// fe_update_ship_mode; the index is -1 whenever the kind is 0.
int fe_ship_kind_cache = 0;
int fe_craft_index_cache = -1;
int fe_location_kind_value = 0;
char fe_nav_centre[11] = "";
// Indices into nav_regions and nav_systems, -1 until a first match. A lookup that finds nothing
// leaves the earlier index in place, so readers check the range before indexing.
int fe_current_region = -1;
int fe_current_system = -1;
std::string fe_commlink_target;

// Ends at the first zero byte or at `size`, so a field filled to its last byte without a
// terminator is still read within bounds. The view points into the field itself and must not
// outlive it.
std::string_view fe_field(const char* text, size_t size) {
    size_t n = 0;
    while (n < size && text[n]) ++n;
    return {text, n};
}

namespace {

// Depth of nested fe_run_screens calls: only the outermost loads and releases the shared pictures,
// so a series started from inside a screen does not take them from its caller.
int fe_entry_depth = 0;
// A return to the return screen asked for by a screen (ROSTER without a
// player, the new-career screen); dropped once taken.
bool fe_return_requested = false;
int fe_requested_return = 0;

const char* const fe_corner_files[4] = {"menu-tl.bmp", "menu-tr.bmp", "menu-bl.bmp", "menu-br.bmp"};

void fe_shell_sound(const char* file) { sound_play(file, nullptr, nullptr, 0.0f, 0.8f, 0); }

// The region holds `name` as its own name or as a place of either list.
bool fe_region_holds(const nav_region& r, std::string_view name) {
    // The region's own name must match exactly; only the places below go through
    // fe_location_names, which also accepts a name cut to the field's length.
    if (fe_field(r.name) == name) return true;
    for (int i = 0; i < r.point_count(); ++i)
        if (r.point(i) && fe_location_names(r.point(i)->name, name, false)) return true;
    for (int i = 0; i < r.base_point_count(); ++i)
        if (r.base_point(i) && fe_location_names(r.base_point(i)->name, name, false)) return true;
    return false;
}

// Needs a player. The field is cleared first, which also supplies the terminator after at most
// size - 1 copied bytes, so `name` must not be a view of dock_location itself.
void fe_set_location(std::string_view name) {
    std::memset(gamer->dock_location, 0, sizeof gamer->dock_location);
    std::memcpy(gamer->dock_location, name.data(), std::min(name.size(), sizeof gamer->dock_location - 1));
}

// Play starts at place 0 of the current region's first (bases: second) list.
void fe_start_play(int id, bool at_base) {
    // Has to come before fe_select_start_location, which takes its rules for the location, market
    // base and start region from this id.
    active_screen = int16_t(id);
    fe_select_start_location();
    // Only a player with no location is placed here; a docked player keeps the place. For ids 1
    // and 5 fe_select_start_location may already have filled it.
    if (gamer && fe_player_location().empty() && fe_current_region >= 0 &&
        fe_current_region < int(nav_regions.size())) {
        const nav_region& r = nav_regions[size_t(fe_current_region)];
        if (const nav_point* p = at_base ? r.base_point(0) : r.point(0)) fe_set_location(p->name);
    }
    fe_location_kind_set(fe_location_kind());
    fe_update_ship_mode();
    fe_location_kind_set(fe_location_kind());
    tactical_launch_step();
    config.setExitOption(at_base ? 2 : 1);
    config.save();
}

void fe_request_return(int screen) {
    fe_return_requested = true;
    fe_requested_return = screen;
}

// Dispatches `id`; returns the next id (0 ends the series). A start of
// play counts as having dispatched 20.
int fe_dispatch(int& id) {
    // `id` is a reference so that a start of play can replace 1, 2, 4, 5 or 6 with 20;
    // fe_run_screens then leaves that value in active_screen.
    switch (id) {
        case 1: case 2: case 4: case 5: case 6:
            fe_start_play(id, id == 4);
            id = screen_3d_view;
            return 0;
        case screen_options:
            // A return screen of 20 is kept, so opening the options during a game does not lose
            // the way back to the 3D view.
            if (return_screen != screen_3d_view) return_screen = active_screen;
            active_screen = screen_options;
            return config_screen();
        case screen_navigation:
            active_screen = screen_navigation;
            fe_select_start_location();
            pending_navigation = 1;
            return navitron_screen();
        case screen_trade: case screen_mission: case screen_commlink: case screen_logistix: case screen_tactical: {
            active_screen = int16_t(id);
            fe_select_start_location();
            switch (id) {
                case screen_trade: return tradcom_screen();
                case screen_mission: return miscon_screen();
                case screen_commlink: return commlink_screen();
                case screen_logistix: return logistix_screen();
                default: return tactical_screen();
            }
        }
        case screen_roster: {
            active_screen = screen_roster;
            fe_select_start_location();
            if (gamer) return roster_screen();
            const int next = roster_profile_screen(true);
            // The profile screen runs before the return is requested, so return_screen is read as
            // that screen left it, and a loop_exit_state of 2 suppresses the request.
            if (loop_exit_state != 2) fe_request_return(return_screen);
            return next;
        }
        case screen_profile_store:
            roster_store_screen();
            loop_exit_state = 2;
            return 0;
        case screen_profile_restore:
            // Both outcomes end the series; they differ only in loop_exit_state, which becomes 2
            // when the screen answers with its own id, 26.
            if (roster_profile_screen(false) == screen_profile_restore) {
                loop_exit_state = 2;
                return 0;
            }
            return 0;
        case screen_profile_new: {
            // Taken before the screen runs, so that a change to return_screen in the meantime does
            // not alter where the request leads.
            const int back = return_screen;
            const int next = roster_profile_screen(true);
            if (loop_exit_state != 2) fe_request_return(back);
            return next;
        }
        case screen_server_browser:
            // Outside the multiplayer program this id is treated like an unknown one and goes on
            // to the return request below.
            if (!multiplayer_program) break;
            active_screen = screen_server_browser;
            return mpbrowse_screen();
        case screen_end_of_game:
            if (fe_exit_dialog()) {
                loop_exit_state = 1;
                return 0;
            }
            // active_screen was not set to 98, so a "no" dispatches the screen that was active
            // before the dialog.
            return active_screen;
        default: break;
    }
    // Reached only by ids that left the switch through a break. A request made by screen 11 or 27
    // stays set until such an id arrives, then gives its target once.
    if (fe_return_requested) {
        fe_return_requested = false;
        return fe_requested_return;
    }
    return 0;
}

}  // namespace

std::string_view fe_player_location() { return gamer ? fe_field(gamer->dock_location) : std::string_view{}; }

bool fe_location_names(std::string_view place, std::string_view location, bool ignore_case) {
    // An empty location names no place, not even one with an empty name.
    if (location.empty()) return false;
    auto same = [ignore_case](std::string_view a, std::string_view b) {
        return ignore_case ? platform::equal_nocase(a, b) : a == b;
    };
    if (same(place, location)) return true;
    // Names longer than the field were cut on the way in (to 11 characters
    // by the screens, to 12 by docking): only such a full field stands for a
    // longer name.
    constexpr size_t cut = sizeof(GAMER_CLASS::dock_location) - 1;
    // With a cut of 11, "ABCDEFGHIJK" stands for the place "ABCDEFGHIJKLMNO", but the ten
    // characters "ABCDEFGHIJ" do not, since a name that short was never cut and must match in
    // full.
    return location.size() >= cut && place.size() > location.size() && same(place.substr(0, location.size()), location);
}

int fe_ship_type() {
    if (!gamer) return 0;
    const int kind = gamer->craft_group;
    // Groups outside 1 to 4 count as no ship, the same answer as having no player.
    return kind >= 1 && kind <= 4 ? kind : 0;
}

void fe_update_ship_mode() {
    fe_ship_kind_cache = fe_ship_type();
    fe_craft_index_cache = fe_ship_kind_cache != 0 && gamer ? gamer->craft_index : -1;
}

// Gives 1 without a player or at STELKORHQ, 2 for a place in a region's first list, 3 for one in
// its second, and 0 for an empty or unknown location. The first region with a match decides, its
// first list before its second. Region names are not compared, so a location that is only a
// region's name gives 0.
int fe_location_kind() {
    if (!gamer) return 1;
    const std::string_view here = fe_player_location();
    if (here.empty()) return 0;
    if (platform::equal_nocase(here, "STELKORHQ")) return 1;
    for (const nav_region& r : nav_regions) {
        for (int i = 0; i < r.point_count(); ++i)
            if (r.point(i) && fe_location_names(r.point(i)->name, here, false)) return 2;
        for (int i = 0; i < r.base_point_count(); ++i)
            if (r.base_point(i) && fe_location_names(r.base_point(i)->name, here, false)) return 3;
    }
    return 0;
}

int fe_location_kind_get() { return fe_location_kind_value; }
void fe_location_kind_set(int kind) { fe_location_kind_value = kind; }

// Settles the region, system and chart centre for the screen in active_screen. The name starts as
// the region holding the player's location, may be replaced by the screen's own rule or
// screen_message, and falls back to EARTH; the later steps work from the region found for it.
// Screens 1, 4 and 5 can also change the player's own fields.
void fe_select_start_location() {
    // The name is as long as the chart's names make it (a fixed buffer here
    // once overflowed on a 19-character place).
    std::string name;
    // A view into dock_location, not a copy. It is last used before fe_set_location can rewrite
    // the field further down, where the location is read afresh.
    const std::string_view here = fe_player_location();
    if (gamer) {
        for (const nav_region& r : nav_regions)
            if (fe_region_holds(r, here)) {
                name = std::string(fe_field(r.name));
                break;
            }
    }
    for (char* c = screen_message; *c; ++c) *c = platform::upper_ascii(*c);
    bool use_location = false;
    const int id = active_screen;
    if (id == 1) {
        name = "EARTH";
        use_location = true;
    } else if (id == 4 || id == 5) {
        if (screen_message[0]) name = screen_message;
        use_location = screen_message[0] != 0 || id == 4;
    } else if (id == screen_commlink) {
        fe_commlink_target = screen_message;
        // The first character of the message is not part of the region name: "1MARS" keeps the
        // whole text as the target but looks up "MARS". A single character leaves the name as it
        // was.
        if (fe_commlink_target.size() > 1) name = fe_commlink_target.substr(1);
    }
    // A player whose status is not 0 is sent to EARTH even when the message or the location named
    // another region.
    if (name.empty() || (gamer && gamer->status != 0)) name = "EARTH";
    for (size_t i = 0; i < nav_regions.size(); ++i)
        if (fe_region_holds(nav_regions[i], name)) {
            fe_current_region = int(i);
            break;
        }
    const nav_region* current = fe_current_region >= 0 && fe_current_region < int(nav_regions.size())
                                    ? &nav_regions[size_t(fe_current_region)]
                                    : nullptr;
    if (use_location && gamer) {
        // The market base is the place's index in nav_points, not in the region's own lists; it
        // stays unchanged when no place matches.
        for (size_t i = 0; i < nav_points.size(); ++i)
            if (fe_location_names(nav_points[i].name, here, false)) {
                gamer->set_market_base(int(i));
                break;
            }
        if (current && fe_field(current->name) != fe_player_location()) {
            char start[sizeof gamer->start_region];
            const std::string code(fe_field(current->file_stem));
            // For the stem "ABC", screen 4 writes "ABC" and screens 1 and 5 write "ABCZ". The
            // buffer has the size of start_region, so a longer stem is cut and still terminated.
            std::snprintf(start, sizeof start, id == 4 ? "%s" : "%sZ", code.c_str());
            std::memcpy(gamer->start_region, start, sizeof start);
        }
    }
    if (current) {
        const std::string_view system = fe_field(current->system);
        // There is no break, so the last system of that name wins if several share it.
        for (size_t i = 0; i < nav_systems.size(); ++i)
            if (fe_field(nav_systems[i].name) == system) fe_current_system = int(i);
    }
    if ((id == 1 || id == 5) && gamer && current) {
        if (fe_player_location().empty())
            if (const nav_point* p = current->point(0)) fe_set_location(p->name);
        const std::string region_name(fe_field(current->name));
        // Must precede the copy into fe_nav_centre below, so that the chart centres on the region
        // just chosen.
        gamer->set_nav_name(region_name.c_str());
    }
    if (gamer) {
        const std::string nav(fe_field(gamer->nav_name));
        // Ten characters and the terminator fill the 11 bytes; longer names are cut.
        std::snprintf(fe_nav_centre, sizeof fe_nav_centre, "%.10s", nav.c_str());
    } else {
        fe_nav_centre[0] = 0;
    }
    if (!fe_nav_centre[0]) std::snprintf(fe_nav_centre, sizeof fe_nav_centre, "EARTH");
    // The message is used up here, so the next screen does not take it for its own.
    screen_message[0] = 0;
}

void Initialize_System() {
    // A program without a renderer (a console server, tests of the game's
    // loop) has nothing to draw the computer with.
    if (gfx) {
        char file[32];
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 2; ++j) {
                // The first digit is the arrow, 0 to 5, the second its picture, 0 or 1: ar00.bmp
                // to ar51.bmp.
                std::snprintf(file, sizeof file, "ar%d%d.bmp", i, j);
                fe_arrows[i][j].load(nullptr, file);
            }
        for (int i = 0; i < 2 * fe_allowed_rows; ++i) {
            std::snprintf(file, sizeof file, "imenu%d.bmp", i);
            fe_menu_strips[i].load(nullptr, file);
        }
        for (int i = 0; i < 4; ++i) fe_corners[i].load(nullptr, fe_corner_files[i]);
        fe_font_create(fe_font);
    }
    fe_idle_callback = fe_idle;
    if (gfx) fe_box.load(nullptr, "thebox.bmp");
    fe_shell_sound("fe03.wav");
    fe_location_kind_set(fe_location_kind());
}

void fe_release_system() {
    fe_font_delete(fe_font);
    for (fe_bitmap& strip : fe_menu_strips) strip.release();
    for (auto& pair : fe_arrows)
        for (fe_bitmap& arrow : pair) arrow.release();
    fe_clear_layers(0, true);
    if (gfx) gfx->clear(GFX_CLEAR_TARGET);
    for (fe_bitmap& corner : fe_corners) corner.release();
    fe_box.release();
    fe_background.release();
}

bool fe_exit_dialog() {
    fe_bitmap dialog, yes, no;
    if (gfx) {
        dialog.load(nullptr, "exit.bmp");
        yes.load(nullptr, "srb01.bmp");
        no.load(nullptr, "srb11.bmp");
    }
    fe_clear_layers(1, true);
    // Centres the dialog on a 640 by 480 screen: a 400 by 200 picture lands at x 120, y 140, with
    // yes at x 170 and no at x 390, both at y 240. Note that the drawing calls take y before x.
    const int x = (640 - dialog.width) / 2, y = (480 - dialog.height) / 2;
    dialog.blit(y, x, false);
    fe_bitmap_button(&yes, y + 100, x + 50, 1, 1, nullptr);
    fe_bitmap_button(&no, y + 100, x + 270, 1, -1, nullptr);
    // The menu lock is lifted while the dialog waits, and the caller's value is put back
    // afterwards.
    const int lock = fe_set_menu_lock(0);
    // Without a renderer nobody can answer the dialog: no.
    const int answer = fe_stand_in_player ? fe_stand_in_player(screen_end_of_game) : gfx ? fe_run() : -1;
    fe_set_menu_lock(lock);
    // The dialog's spots go with its pictures.
    fe_clear_layers(1, true);
    dialog.release();
    yes.release();
    no.release();
    // Only 1 is a yes; the -1 of the no button and any other answer count as no.
    return answer == 1;
}

// Runs screens until one answers 0 or loop_exit_state is set, and returns the last id dispatched.
// With `screen` 0 the first id comes from fe_run instead, as the player's choice.
int fe_run_screens(int screen) {
    fe_update_ship_mode();
    if (fe_entry_depth == 0) Initialize_System();
    ++fe_entry_depth;
    int pending = screen;
    int dispatched = screen;
    bool first = true;
    for (;;) {
        fe_shell_sound("fe06.wav");
        dispatched = pending;
        if (first && screen == 0) dispatched = fe_run();
        first = false;
        fe_update_ship_mode();
        // Noted before the dispatch, because fe_dispatch may rewrite the id to 20.
        fe_note_dispatch(dispatched);
        const int next = fe_dispatch(dispatched);
        // The profile is stored after each screen, including the last, since the exit test comes
        // after it.
        gamer_store_profile();
        if (next == 0 || loop_exit_state != 0) break;
        pending = next;
    }
    if (--fe_entry_depth == 0) fe_release_system();
    return_screen = active_screen;
    active_screen = int16_t(dispatched);
    new_game_flag = 0;
    return dispatched;
}

int fe_enter(int screen) {
    fe_highlight(nullptr);
    // A player with ship type 4 or an asset named "None" in any case gets the commlink instead of
    // logistix. The id is changed before the series starts, so the start location follows the
    // commlink's rules too.
    if (screen == screen_logistix && gamer &&
        (fe_ship_type() == 4 || platform::equal_nocase(fe_field(gamer->asset_name), "None")))
        screen = screen_commlink;
    fe_run_screens(screen);
    return 0;
}

void fe_shell_reset() {
    // Setting the depth to 0 makes the next series load the pictures released here again.
    // active_screen, return_screen and screen_message are not touched.
    fe_release_system();
    fe_entry_depth = 0;
    fe_return_requested = false;
    fe_requested_return = 0;
    fe_ship_kind_cache = 0;
    fe_craft_index_cache = -1;
    fe_location_kind_value = 0;
    fe_nav_centre[0] = 0;
    fe_current_region = fe_current_system = -1;
    fe_commlink_target.clear();
    pending_navigation = options_from_game = roster_flag = 0;
}

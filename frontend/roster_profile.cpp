// The profile screens and the slot files they store and restore.
#include "frontend/roster_profile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/roster_form.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"

// Runs the profile screens: pick, create, delete or restore a player profile, and store the
// current player into a slot. Each pass of the main loop loads the profiles one after another
// through the global `gamer`, draws their rows and waits in fe_run; a number returned by a row or
// button (1 restore, 2 create, 3 delete, below zero back) decides what follows. Clicks, drawing
// and button choice share the selection and mode variables, so these must be set before anything
// is drawn. The slot functions take their profile from the config, which therefore has to be set
// before a slot is restored.
roster_row_entry roster_rows[roster_profile_count];
char roster_slot_titles[roster_slot_count][roster_slot_title_bytes];
int roster_selected_profile = -1;
int roster_selected_slot = -1;
int roster_screen_mode = roster_mode_restore;
bool roster_prompt_open = false;

namespace {

constexpr int roster_profile_column_x = 25;
constexpr int roster_slot_column_x = 330;
constexpr int roster_action_y = 430;
// One position for each entry of roster_action_buttons, in the same order; the third holds the
// back button, which the store screen also puts there.
constexpr int roster_action_x[3] = {60, 130, 200};
constexpr uint32_t roster_title_grey = 0xffaaaaaau;
constexpr uint32_t roster_title_black = 0xff000000u;
// The prompt's answers lie outside the numbers the screen itself uses (-1, 1, 2, 3), so its loop
// can tell them from any of those results.
constexpr int roster_prompt_yes = 101;
constexpr int roster_prompt_no = -101;
constexpr const char* roster_default_slot_name = "SAVED GAME";

// The pictures of the running screen.
fe_bitmap roster_row_button, roster_row_highlight, roster_name_box;
// First index is the button kind, second is 0 for the dead picture and 1 for the live one, the
// same two digits as in the file names "srb00.bmp" to "srb31.bmp".
fe_bitmap roster_action_pictures[4][2];
// The text each profile row shows, kept so a row can be redrawn when the
// highlight moves.
std::string roster_row_texts[roster_profile_count];

// Profile and slot rows share this spacing: row 0 starts at y 80, row 3 at 170.
int roster_profile_row_y(int row) { return 80 + 30 * row; }

const char* roster_new_profile_text() { return msgtree_lookup("ROSTER_NEWPROFILE"); }

// The row button stands for the whole picture set: without a renderer or without its texture, the
// rows, buttons and hot spots that ask here are left out.
bool roster_has_pictures() { return gfx && roster_row_button.texture >= 0; }

void roster_load_pictures() {
    roster_row_button.load(nullptr, "blnkbut.bmp");
    // The highlight is a copy of the row button brightened twice, so the button must be loaded
    // first and both have the same size.
    fe_bitmap::create(roster_row_highlight, &roster_row_button, 0, 0);
    fe_bitmap::brighten(roster_row_highlight);
    fe_bitmap::brighten(roster_row_highlight);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 2; ++j) {
            char name[16];
            std::snprintf(name, sizeof name, "srb%d%d.bmp", i, j);
            roster_action_pictures[i][j].load(nullptr, name);
        }
}

void roster_profile_release_pictures() {
    roster_row_button.release();
    roster_row_highlight.release();
    roster_name_box.release();
    for (auto& pair : roster_action_pictures)
        for (fe_bitmap& b : pair) b.release();
}

// A row button of a column with its text centred at row y + 7.
void roster_draw_row(int column_x, int row, bool highlighted, bool keyed, const char* text, uint32_t colour) {
    if (!roster_has_pictures()) return;
    (highlighted ? roster_row_highlight : roster_row_button).blit(roster_profile_row_y(row), column_x, keyed);
    if (text && *text) {
        fe_set_colour(colour);
        fe_text_centre(roster_profile_row_y(row) + 7, column_x + roster_row_button.width / 2, text);
    }
}

void roster_draw_slot(int slot, bool highlighted) {
    if (slot < 0 || slot >= roster_slot_count) return;
    // roster_rows serves two lists: `state` is indexed by profile, `slot_available` by slot. The
    // slot count must therefore not exceed the profile count. In new-career mode no slot is
    // clickable, whatever its flag says.
    const bool clickable = roster_rows[slot].slot_available && roster_screen_mode != roster_mode_new;
    if (clickable) {
        roster_draw_row(roster_slot_column_x, slot, highlighted, true, roster_slot_titles[slot], roster_title_grey);
    } else if (gfx) {
        // A slot that can't be picked gets only its title in black, with no button under it, so a
        // highlight has no effect on it.
        fe_set_colour(roster_title_black);
        fe_text_centre(roster_profile_row_y(slot) + 7, roster_slot_column_x + roster_row_button.width / 2,
                       roster_slot_titles[slot]);
    }
}

void roster_draw_profile(int row, bool highlighted) {
    if (row < 0 || row >= roster_profile_count) return;
    const bool blank = roster_rows[row].state == roster_row_blank;
    // Uses the text kept by roster_profile_row, so moving the highlight needs no new load of the
    // profile.
    roster_draw_row(roster_profile_column_x, row, highlighted, !blank, roster_row_texts[row].c_str(), roster_title_grey);
}

void roster_draw_action_buttons() {
    // The old buttons go first, since their hot spots would otherwise keep answering with values
    // that no longer fit the selection.
    fe_clear_layers(4, true);
    if (!roster_has_pictures()) return;
    const auto buttons = roster_action_buttons(roster_screen_mode, roster_form_open, roster_selected_profile,
                                               roster_selected_slot);
    for (int i = 0; i < 3; ++i) {
        // The fourth character of the name gives the kind, and a value other than 0 gives the live
        // picture. For {"srb21.bmp", 3} this is roster_action_pictures[2][1], made a button that
        // answers 3; {"srb20.bmp", 0} is only drawn, from [2][0].
        const int kind = buttons[size_t(i)].picture[3] - '0';
        fe_bitmap& picture = roster_action_pictures[kind][buttons[size_t(i)].value != 0 ? 1 : 0];
        if (buttons[size_t(i)].value != 0)
            fe_bitmap_button(&picture, roster_action_y, roster_action_x[i], 4, buttons[size_t(i)].value, nullptr);
        else
            picture.blit(roster_action_y, roster_action_x[i], true);
    }
}

int roster_profile_clicked(fe_hotspot* spot);
int roster_slot_clicked(fe_hotspot* spot);

// The hot spot over a row button. It holds no picture: the kit would put a
// spot's picture back over the highlight and the text when the mouse leaves.
fe_hotspot* roster_row_spot(int column_x, int row, int layer, fe_callback callback) {
    const int top = roster_profile_row_y(row);
    // The bottom and right edges are inclusive, hence the -1: row 2 with a picture 28 high covers
    // y 140 to 167.
    fe_hotspot* spot = fe_area_button(top, column_x, top + roster_row_button.height - 1,
                                      column_x + roster_row_button.width - 1, layer, row, callback);
    // Lets a result of the row's callback end fe_run; without it the 2 for an empty profile, or
    // the 1 for a written slot, would not reach the screen.
    if (spot) spot->flags |= fe_spot_result_ends;
    return spot;
}
// Enter or Esc in the name box only leaves the field: OK or cancel answers.
int roster_name_box_keys(fe_hotspot*) { return 0; }

// The profile row of the player object `g` (null or not loaded: `loaded`
// false) for row i.
void roster_profile_row(int i, const GAMER_CLASS* g, bool loaded) {
    const char* fresh = roster_new_profile_text();
    // A player that loads but still bears the "new profile" text as its name counts as an unused
    // profile, the same as one that does not load.
    const bool new_name = g && loaded && std::strcmp(g->name, fresh) == 0;
    const int state = roster_row_state(loaded, new_name, roster_screen_mode);
    roster_rows[i].state = state;
    if (state == roster_row_blank) {
        // Store mode passes the current player with `loaded` false, so its row comes out blank in
        // state yet still shows the name.
        roster_row_texts[i] = roster_screen_mode == roster_mode_store && g ? g->name : "";
    } else if (loaded && !new_name) {
        roster_row_texts[i] = std::string(g->name) + " [ " + format_game_date(g->clock_minutes) + " ]";
    } else {
        roster_row_texts[i] = fresh;
    }
    roster_draw_profile(i, false);
    // Blank rows get no hot spot, so in restore mode an unused profile can't be selected, and in
    // store mode the player's own row can't be clicked.
    if (state != roster_row_blank && roster_has_pictures()) {
        roster_row_spot(roster_profile_column_x, i, 2, roster_profile_clicked);
    }
}

int roster_profile_clicked(fe_hotspot* spot) {
    // While the confirm prompt is up, the rows below keep their hot spots; this test stops them
    // from changing the selection the prompt is about. roster_slot_clicked does the same.
    if (roster_prompt_open || !spot) return 0;
    const int row = spot->value;
    if (row < 0 || row >= roster_profile_count) return 0;
    const int old_slot = roster_selected_slot, old_profile = roster_selected_profile;
    // A slot belongs to one profile, so choosing a profile drops the slot choice. Both variables
    // must be set before the action buttons are drawn, which depend on them.
    roster_selected_slot = -1;
    roster_selected_profile = row;
    roster_draw_slot(old_slot, false);
    roster_draw_profile(old_profile, false);
    roster_draw_profile(row, true);
    roster_list_slots(false, row);
    roster_draw_action_buttons();
    // In a new career an empty profile goes straight to the form with result 2. A used one is only
    // selected; it has to be deleted before its row answers 2.
    return roster_rows[row].state == roster_row_empty && roster_screen_mode == roster_mode_new ? 2 : 0;
}

// Store mode: the name box over the screen; 1 once the slot is written.
int roster_slot_name_box(int slot) {
    if (!roster_has_pictures()) return 0;
    roster_name_box.load(nullptr, "ros-sa.bmp");
    const int top = 240 - roster_name_box.height / 2, left = 320 - roster_name_box.width / 2;
    fe_bitmap under;
    // The screen under the box is grabbed before the box is drawn and put back after the answer,
    // so nothing behind it needs redrawing.
    under.grab_screen(top, left, roster_name_box.height, roster_name_box.width);
    roster_name_box.blit(top, left, false);
    // The idle callback is switched off while the box runs its own fe_run and put back on the way
    // out, whichever answer was given.
    void (*const idle)() = fe_idle_callback;
    fe_idle_callback = nullptr;
    // The text field edits this buffer in place. Being static it keeps its last content, so it is
    // cleared for each use.
    static char name[roster_slot_name_chars + 1];
    std::memset(name, 0, sizeof name);
    // An unused slot shows the "new profile" text, which is not offered as a name; the box then
    // starts empty. Otherwise the old title can be edited.
    if (std::strcmp(roster_slot_titles[slot], roster_new_profile_text()) != 0)
        std::snprintf(name, sizeof name, "%s", roster_slot_titles[slot]);
    static const char mask[] = "XXXXXXXXXXXXXXXXXXXXXXXXX";
    // The mask has one X for each character that can be typed, so its length must change together
    // with roster_slot_name_chars.
    static_assert(sizeof mask - 1 == roster_slot_name_chars);
    fe_clear_layers(4, true);
    fe_text_field_add(top + 50, left + 89, mask, name, 4, 1, roster_name_box_keys);
    fe_bitmap_button(&roster_action_pictures[0][1], top + 77, left + 89, 4, 1, nullptr);
    fe_bitmap_button(&roster_action_pictures[1][1], top + 77, left + 165, 4, -1, nullptr);
    fe_text_field_focus_first();
    const int answer = fe_run();
    under.blit(top, left, false);
    under.release();
    int result = 0;
    if (answer == 1) {
        // OK with an empty field still stores, under the default name.
        roster_store_slot(slot, name[0] ? name : roster_default_slot_name);
        result = 1;
    }
    fe_idle_callback = idle;
    fe_clear_layers(4, true);
    fe_bitmap_button(&roster_action_pictures[1][1], roster_action_y, roster_action_x[2], 4, -1, nullptr);
    roster_name_box.release();
    return result;
}

int roster_slot_clicked(fe_hotspot* spot) {
    if (roster_prompt_open || !spot) return 0;
    const int slot = spot->value;
    if (slot < 0 || slot >= roster_slot_count) return 0;
    const int old_slot = roster_selected_slot;
    roster_selected_slot = slot;
    roster_draw_slot(old_slot, false);
    roster_draw_slot(slot, true);
    // In store mode a click on a slot leads directly to the name box. Its 1 ends the screen, while
    // its 0 after a cancel leaves the screen running.
    if (roster_screen_mode == roster_mode_store) return roster_slot_name_box(slot);
    roster_draw_action_buttons();
    return 0;
}

// A new player object in `gamer`, the old one gone.
void roster_replace_player() {
    if (gamer) gamer->destroy(1);
    gamer = new (std::nothrow) GAMER_CLASS();
    if (!gamer) memory_allocation_failed("roster_profile", __LINE__);
}

void roster_drop_player() {
    if (gamer) gamer->destroy(1);
    // Cleared so that the `if (gamer)` tests elsewhere see that there is no player.
    gamer = nullptr;
}

// The current player saved into its profile (unless 99) and deleted.
void roster_put_player_away() {
    // Profile 99 means that no profile is current, so there is no file to save to. The save must
    // come before the drop.
    if (gamer && config.playerProfile() != 99) gamer->save_game(config.playerProfile());
    roster_drop_player();
}

void roster_set_profile(int profile) {
    config.setPlayerProfile(profile);
    config.save();
}

void roster_bind_base_market(GAMER_CLASS& g) {
    // Takes the first nav point whose name equals the launch base, without regard to case. An
    // empty base name matches nothing, and without a match the market base stays as it was.
    for (size_t i = 0; i < nav_points.size(); ++i)
        if (g.launch_base[0] && platform::equal_nocase(nav_points[i].name, g.launch_base)) {
            g.set_market_base(int(i));
            return;
        }
}

void roster_log_event(const char* title, const char* format, int number) {
    char line[64];
    std::snprintf(line, sizeof line, format, number);
    if (gamer) gamer->log_event(title, line);
}

// One pass's page: background, rows of every profile, action buttons.
void roster_profile_pass() {
    fe_restore_background(0, 0, 480, 640);
    roster_form_reset_choices();
    roster_player_name[0] = roster_ship_name[0] = 0;
    roster_selected_slot = roster_selected_profile = -1;
    fe_clear_layers(1, true);
    roster_draw_action_buttons();
    // The rows below are read through the same global `gamer`, so the current player is saved and
    // dropped first. After the loop `gamer` is null, and every way out of the screen has to load
    // or make a player again.
    if (gamer) {
        gamer_save_profile();
        roster_drop_player();
    }
    for (int i = 0; i < roster_profile_count; ++i) {
        roster_replace_player();
        // load_game answers 0 on success; a profile that fails to load still gets its row, as
        // empty or blank depending on the mode.
        const bool loaded = gamer->load_game(i) == 0;
        roster_profile_row(i, gamer, loaded);
        roster_drop_player();
    }
    if (roster_screen_mode == roster_mode_new) {
        platform::remove_file(player_save_game_path());
        platform::remove_file(player_log_path());
    }
}

// Create: the form, then the new player in the chosen profile. True when a
// player was made.
bool roster_create_profile(int profile) {
    roster_profile_number = profile;
    // Taken from the row before the form runs and before the files are deleted, as applying the
    // form needs to know whether the profile was unused.
    roster_profile_row_new = roster_rows[profile].state == roster_row_empty;
    roster_draw_action_buttons();
    // Nothing has been deleted or replaced up to here, so cancelling the form leaves the profile
    // as it was; the caller then starts a new pass.
    if (roster_new_profile_form() <= 0) return false;
    roster_put_player_away();
    if (roster_screen_mode == roster_mode_new) roster_delete_profile_files(profile);
    roster_set_profile(profile);
    roster_replace_player();
    // When the profile doesn't load, the new player has no career of its own yet, so the one
    // chosen in the form is set before the choices are applied.
    if (gamer->load_game(profile) != 0)
        gamer->career = int16_t(roster_career_number(roster_choice_text(roster_field_career).c_str()));
    roster_apply_new_profile();
    if (gamer->mode == 0) {
        // A career without an asset gets the first message alone; with one, the second message is
        // followed by the asset class name.
        const bool no_asset = platform::equal_nocase(gamer->asset_class_name, "none");
        std::string text = msgtree_lookup(no_asset ? "ROSTER_LOGMSG1" : "ROSTER_LOGMSG2");
        if (!no_asset) text = text + " " + gamer->asset_class_name;
        gamer->log_event(gamer->launch_base, text.c_str());
    }
    roster_finish_profile(false);
    return true;
}

void roster_restore_profile(int profile) {
    roster_put_player_away();
    // Must come before the slot is restored: roster_restore_slot builds its path from the profile
    // in the config.
    roster_set_profile(profile);
    roster_replace_player();
    // A profile that can't be loaded is started as a new game, and its market is then tied to its
    // launch base.
    if (gamer->load_game(profile) != 0) {
        gamer->new_game(profile);
        roster_bind_base_market(*gamer);
    }
    // Without a slot the profile loaded above is the one restored.
    if (roster_selected_slot >= 0) roster_restore_slot(roster_selected_slot);
    // Logged only now because restoring a slot replaces the player object; an entry made earlier
    // would go to the one that is dropped.
    roster_log_event("System", "Restore Profile... %d", config.playerProfile());
    roster_finish_profile(true);
    active_screen = return_screen = screen_3d_view;
}

// Back, or a screen chosen from the menu: the current profile again, or none.
void roster_leave_without_choice() {
    roster_replace_player();
    // The pass has dropped the player, so the current profile is loaded again. If that fails, the
    // config is set to 99 so that it agrees with having no player.
    if (gamer_load_profile() != 0) {
        roster_drop_player();
        roster_set_profile(99);
    }
    loop_exit_state = 2;
}

void roster_screen_begin(const char* panel, int mode) {
    sound_play("fe10.wav", nullptr, nullptr, 0.0f, 0.8f, 0);
    if (gfx) gfx->clear(GFX_CLEAR_TARGET);
    fe_load_background("locbak.bmp", panel);
    // Set before any row is drawn, since row states, slot buttons and action buttons all depend on
    // the mode.
    roster_screen_mode = mode;
    roster_load_pictures();
    fe_font_create(fe_font);
    fe_font_select(nullptr);
}

void roster_screen_end(int lock) {
    roster_profile_on_entry = config.playerProfile();
    roster_profile_changed = false;
    roster_profile_release_pictures();
    fe_release_shared_bitmaps();
    fe_font_delete(fe_font);
    fe_clear_layers(1, true);
    fe_set_menu_lock(lock);
}

// Without anybody to answer the screen (no renderer, the text console, a
// test's player), the new career takes the form's first choices and restore
// answers as the test's player does.
int roster_profile_unattended(bool new_career) {
    if (!new_career) return fe_stand_in_screen(screen_profile_restore, "RESTORE PROFILE");
    if (!fe_new_profile()) {
        loop_exit_state = 2;
        return 0;
    }
    return fe_stand_in_player ? fe_stand_in_player(screen_profile_new) : 0;
}

}  // namespace

// Only a new career offers unused profiles. A profile that fails to load is thus empty (clickable)
// in new mode but blank in restore mode, and a loaded one with a real name is `loaded` in both.
int roster_row_state(bool loaded, bool new_name, int mode) {
    if ((new_name || !loaded) && mode != roster_mode_new) return roster_row_blank;
    return !loaded || new_name ? roster_row_empty : roster_row_loaded;
}

// Chooses the three buttons from left to right; value 0 makes a button dead. Restore mode needs
// only a profile, as the slot is optional. In the other modes the open form deadens everything,
// and with a profile but no slot only delete (3) and back (-1) are live.
std::array<roster_action_button, 3> roster_action_buttons(int mode, bool form_open, int profile, int slot) {
    if (mode == roster_mode_restore) {
        if (profile < 0) return {{{"srb20.bmp", 0}, {"srb30.bmp", 0}, {"srb11.bmp", -1}}};
        return {{{"srb21.bmp", 3}, {"srb31.bmp", 1}, {"srb11.bmp", -1}}};
    }
    if (form_open) return {{{"srb20.bmp", 0}, {"srb00.bmp", 0}, {"srb10.bmp", 0}}};
    if (profile < 0) return {{{"srb20.bmp", 0}, {"srb00.bmp", 0}, {"srb11.bmp", -1}}};
    if (slot < 0) return {{{"srb21.bmp", 3}, {"srb00.bmp", 0}, {"srb11.bmp", -1}}};
    return {{{"srb21.bmp", 3}, {"srb01.bmp", 2}, {"srb11.bmp", -1}}};
}

// Fills titles and flags first and draws afterwards, so the list is also right without a renderer.
// Storing passes `all_available` true, which makes each slot a target; with false, only slots that
// hold something can be picked.
void roster_list_slots(bool all_available, int profile) {
    fe_clear_layers(3, true);
    const char* fresh = roster_new_profile_text();
    for (int slot = 0; slot < roster_slot_count; ++slot) {
        std::snprintf(roster_slot_titles[slot], roster_slot_title_bytes, "%s", fresh);
        roster_rows[slot].slot_available = all_available;
        const std::optional<std::string> file =
            platform::read_whole_file(player_slot_path(profile, slot), player_state_file_cap);
        // A slot whose file is missing, empty or without a readable title keeps the defaults set
        // above: the "new profile" text and the flag from `all_available`.
        if (!file || file->empty()) continue;
        const std::optional<std::string> title = player_state_title(*file);
        if (!title) continue;
        std::snprintf(roster_slot_titles[slot], roster_slot_title_bytes, "%s", title->c_str());
        // A blank slot takes a store but holds nothing to restore.
        roster_rows[slot].slot_available = all_available || (*title != "<BLANK>" && *title != fresh);
    }
    if (!gfx) return;
    fe_restore_background(80, roster_slot_column_x, 370, 301);
    for (int slot = 0; slot < roster_slot_count; ++slot) {
        roster_draw_slot(slot, false);
        if (roster_rows[slot].slot_available && roster_screen_mode != roster_mode_new && roster_has_pictures()) {
            roster_row_spot(roster_slot_column_x, slot, 3, roster_slot_clicked);
        }
    }
}

void roster_store_slot(int slot, const char* name) {
    if (!gamer) return;
    const int profile = config.playerProfile();
    if (profile < 0 || profile >= roster_profile_count || slot < 0 || slot >= roster_slot_count) return;
    char title[roster_slot_title_bytes] = {};
    // The limit cuts the name to roster_slot_name_chars characters, though the title buffer is
    // declared with its own size.
    std::snprintf(title, roster_slot_name_chars + 1, "%s", name ? name : "");
    trim_trailing_blanks(title, roster_slot_name_chars - 1);
    // Also catches a name of blanks only, which the trimming leaves empty: "   " is stored as
    // "SAVED GAME".
    if (!title[0]) std::snprintf(title, sizeof title, "%s", roster_default_slot_name);
    // The event goes into the log the slot carries.
    roster_log_event("System", "Full Save Profile... %d", profile);
    if (!player_state_store(*gamer, player_slot_path(profile, slot), title)) fatal_error_log("Error saving profile");
}

void roster_restore_slot(int slot) {
    const int profile = config.playerProfile();
    // Also refuses profile 99, which stands for no current profile.
    if (profile < 0 || profile >= roster_profile_count || slot < 0 || slot >= roster_slot_count) return;
    const std::string path = player_slot_path(profile, slot);
    platform::read_error why = platform::read_error::none;
    const std::optional<std::string> file = platform::read_whole_file(path, player_state_file_cap, &why);
    if (!file) {
        log_printf("Slot %s not restored: %s\n", path.c_str(), platform::read_error_text(why, player_state_file_cap).c_str());
        return;
    }
    // The whole slot is checked before the player object goes.
    if (const std::string fault = player_state_fault(*file); !fault.empty()) {
        log_printf("Slot %s not restored: %s\n", path.c_str(), fault.c_str());
        return;
    }
    roster_replace_player();
    gamer->load_state_image(*file, "Slot " + path);
    // Reached only after a full restore; on the early returns above, the loaded player and this
    // flag stay as they were.
    roster_profile_changed = true;
}

int roster_delete_profile_files(int profile) {
    if (profile < 0 || profile >= roster_profile_count) return -1;
    const std::string folder = player_save_folder();
    // The dot closes the number, so deleting profile 1 takes "player1.x" but not "player10.x".
    const std::string prefix = "player" + std::to_string(profile) + ".";
    // One listing, each name tried once: a file that cannot be deleted is
    // left and the deletion still ends.
    for (const platform::folder_entry& e : platform::list_folder_kinds(folder)) {
        // Only plain files are deleted; a link or folder with a matching name is passed over.
        if (e.is_link || e.is_folder || !e.is_regular) continue;
        if (e.name.size() < prefix.size() || !platform::equal_nocase(std::string_view(e.name).substr(0, prefix.size()), prefix))
            continue;
        if (!platform::remove_file(folder + "\\" + e.name)) log_printf("Could not delete %s\n", e.name.c_str());
    }
    return -1;
}

// Asks yes or no over the running screen and returns true for yes. Its buttons sit on layer 5, and
// roster_prompt_open holds off the row callbacks meanwhile, so the selection is the same after the
// answer as before.
bool roster_confirm_prompt() {
    roster_prompt_open = true;
    fe_bitmap prompt, yes, no;
    prompt.load(nullptr, "prompt.bmp");
    no.load(nullptr, "srb11.bmp");
    yes.load(nullptr, "srb01.bmp");
    const int top = 240 - prompt.height / 2, left = 320 - prompt.width / 2;
    fe_bitmap under;
    under.grab_screen(top, left, prompt.height, prompt.width);
    prompt.blit(top, left, false);
    // The buttons are centred at a quarter and three quarters of the prompt's width: a prompt 200
    // wide starts at x 220, so "no" is centred at 270 and "yes" at 370.
    const int button_y = top + prompt.height / 2 - no.height / 2;
    fe_bitmap_button(&no, button_y, left + prompt.width / 4 - no.width / 2, 5, roster_prompt_no, nullptr);
    fe_bitmap_button(&yes, button_y, left + 3 * prompt.width / 4 - yes.width / 2, 5, roster_prompt_yes, nullptr);
    // Any other result, such as a 0 or a value from the screen below, only runs the prompt again.
    int answer = 0;
    while (answer != roster_prompt_yes && answer != roster_prompt_no) answer = fe_run();
    under.blit(top, left, false);
    under.release();
    fe_clear_layers(5, true);
    prompt.release();
    yes.release();
    no.release();
    roster_prompt_open = false;
    return answer == roster_prompt_yes;
}

int roster_mp_profile_form() {
    roster_load_pictures();
    fe_font_create(fe_font);
    fe_font_select(nullptr);
    std::snprintf(roster_player_name, sizeof roster_player_name, "%s", config.mpName());
    // Cut to the typed 19 characters, which leaves the extra four in the buffer free for the class
    // prefix.
    std::snprintf(roster_ship_name, roster_name_chars + 1, "%s", config.mpAssetName());
    sound_play("fe10.wav", nullptr, nullptr, 0.0f, 0.8f, 0);
    if (gfx) gfx->clear(GFX_CLEAR_TARGET);
    fe_load_background("locbak.bmp", "srs3.bmp");
    roster_form_reset_choices();
    roster_selected_profile = roster_selected_slot = -1;
    const int lock = fe_set_menu_lock(1);
    const int result = roster_new_profile_form();
    // The old player goes even when the form was cancelled; a new one is made only after OK.
    roster_drop_player();
    if (result > 0) {
        config.setMpName(roster_player_name);
        config.setMpAssetName(roster_ship_name);
        config.save();
        roster_replace_player();
        // No profile is loaded here, so the career always comes from the form and must be set
        // before the choices are applied.
        gamer->career = int16_t(roster_career_number(roster_choice_text(roster_field_career).c_str()));
        // No profile row: the choices are written after the new game only.
        roster_profile_number = -1;
        roster_profile_row_new = false;
        roster_apply_new_profile();
        roster_finish_profile(false);
    }
    roster_profile_release_pictures();
    fe_font_delete(fe_font);
    fe_set_menu_lock(lock);
    // Any accepted result becomes 1; a cancel is passed on as it came, 0 or below.
    return result > 0 ? 1 : result;
}

int roster_profile_screen(bool new_career) {
    if (fe_stand_in_player || !gfx || console_mode) return roster_profile_unattended(new_career);
    if (multiplayer_program && roster_mp_form_flag) return roster_mp_profile_form();
    roster_profile_on_entry = config.playerProfile();
    roster_profile_changed = false;
    roster_screen_begin(new_career ? "srs3.bmp" : "srs0.bmp", new_career ? roster_mode_new : roster_mode_restore);
    if (new_career) {
        platform::remove_file(player_save_game_path());
        platform::remove_file(player_log_path());
    }
    const int lock = fe_set_menu_lock(1);
    for (;;) {
        roster_profile_pass();
        int result = fe_run();
        // Restore and delete both need a yes. A no starts a fresh pass, which also clears the
        // selection; creating is not asked about, since the form can itself be cancelled.
        if ((result == 1 || result == 3) && !roster_confirm_prompt()) continue;
        if (result == 3) {
            if (roster_selected_profile < 0) continue;
            // When the current profile is the one being deleted, the config is moved to 99 first,
            // so it doesn't go on naming a profile whose files are gone.
            if (roster_selected_profile == config.playerProfile()) {
                roster_drop_player();
                roster_set_profile(99);
            }
            roster_delete_profile_files(roster_selected_profile);
            continue;
        }
        if (result == 2 && roster_selected_profile >= 0) {
            if (!roster_create_profile(roster_selected_profile)) continue;
            break;
        }
        if (result == 1 && roster_selected_profile >= 0) {
            roster_restore_profile(roster_selected_profile);
            break;
        }
        // Reached for back, for a result outside 1 to 3, and for 1 or 2 with no profile selected.
        roster_leave_without_choice();
        break;
    }
    roster_screen_end(lock);
    // A new career goes on to the mission screen whichever way the loop ended; restore returns the
    // active screen, which roster_restore_profile has set to the 3D view.
    return new_career ? int(screen_mission) : int(active_screen);
}

int roster_store_screen() {
    if (fe_stand_in_player || !gfx || console_mode) return fe_stand_in_screen(screen_profile_store, "STORE PROFILE");
    roster_screen_begin("srs1.bmp", roster_mode_store);
    const int lock = fe_set_menu_lock(1);
    fe_clear_layers(1, true);
    roster_selected_slot = -1;
    roster_selected_profile = config.playerProfile();
    // Has to run before the back button is added, because it clears layer 3, where that button is
    // placed.
    roster_list_slots(true, config.playerProfile());
    fe_bitmap_button(&roster_action_pictures[1][1], roster_action_y, roster_action_x[2], 3, -1, nullptr);
    if (roster_selected_profile >= 0 && roster_selected_profile < roster_profile_count) {
        // `loaded` is false on purpose of the row's look: in this mode it gives the name without
        // the date and without a hot spot.
        roster_profile_row(roster_selected_profile, gamer, false);
        roster_draw_profile(roster_selected_profile, true);
    }
    // The result isn't needed: a slot has been written by the click itself, and back leaves
    // without writing. Both go on to the 3D view.
    fe_run();
    roster_screen_end(lock);
    active_screen = return_screen = screen_3d_view;
    loop_exit_state = 2;
    return 0;
}

// Puts the shared state back to its starting values, so one run of the screens can't affect the
// next; the player object and the config are not touched.
void roster_profile_reset() {
    roster_profile_release_pictures();
    for (roster_row_entry& r : roster_rows) r = {};
    for (auto& t : roster_slot_titles) std::memset(t, 0, sizeof t);
    for (std::string& t : roster_row_texts) t.clear();
    roster_selected_profile = roster_selected_slot = -1;
    roster_screen_mode = roster_mode_restore;
    roster_prompt_open = false;
}

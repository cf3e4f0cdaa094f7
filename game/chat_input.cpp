// The chat, order-menu and prompt state machine (see chat_input.h).
#include "game/chat_input.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "ai/ai.h"
#include "command/command.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "game/campaign.h"
#include "game/craft_keys.h"
#include "game/key_queue.h"
#include "game/main_loop.h"
#include "game/shell.h"
#include "game/ship_keys.h"
#include "game/startup.h"
#include "gamedata/gamedata.h"
#include "hud/hud.h"
#include "multiplayer/multiplayer.h"
#include "player/player.h"
#include "scene/scene.h"
#include "world/world.h"

// Turns key codes into typed chat messages, a recipient choice, orders to the player's target and
// answers to radio prompts. A single state number steers it: 1 opens the line and 2 edits it, 3
// builds the recipient menu and 4 reads its key, 5 and 6 open the player lists, 10 shows the
// online list, 11 builds the order menu, and 12 and 13 read its keys. State 0 leaves keys to the
// prompt, if one is up. A state often only sets the next one, so the follow-up work happens on a
// later step. The typed text stays in shared buffers until the recipients are known and the send
// reads them.
int chat_state = 0;
// Holds up to `chat_line_max` typed characters, and the two extra bytes are for the '_' cursor
// mark and the terminator. While a line is edited, the mark sits at index `chat_length`.
char chat_line[chat_line_max + 2] = "_";
int chat_length = 0;
// Blocks further characters while set, but not backspace. Each rebuild of the line menu works it
// out again, so deleting text can lift the block.
uint8_t chat_line_full = 0;
// Recipient kinds: 1 all, 2 those in the player's region, 3 the player's race and caste, 4 the
// client in `chat_single_slot`, 5 the clients marked with `chat_recipient`; 0 means none chosen.
int chat_recipient_kind = 0;
int chat_previous_kind = 0;
char chat_previous_text[129] = "";
int chat_single_slot = 0;
int pause_counter = 0;
uint8_t number_key_held = 0;

namespace {

// The default for `pause_pump`: 10 ms of sleep between key checks keeps the pause loop from
// spinning.
void pause_sleep() { platform::sleep_ms(10); }

// The client slot of each row of the two player menus.
int single_rows[mp_client_slots] = {};
// Here the player rows start at menu row 2, below SEND, so menu row 2 is entry 0. In the
// single-player list menu row 1 is entry 0.
int multiple_rows[mp_client_slots] = {};

// A titled menu, chained below the open ones (the engine ends the program
// when it cannot be allocated).
popup_menu* chat_menu(uint32_t flags, const std::string& title) {
    popup_menu* m = popup_menu_new(flags);
    m->add_item(popup_menu_item::kind_title, title.c_str(), 0, false);
    return m;
}

// A selectable row numbered after the menu's other rows.
void add_item(popup_menu* m, const std::string& text, uint32_t flags = 0) {
    // Only selectable rows count, so titles and separators take no number. In the order menu the
    // title and the "-" are skipped: "ESC" gets 1 and "F1" gets 2.
    int value = 1;
    for (int i = 0; i < m->count; ++i) value += m->rows[size_t(i)].kind == popup_menu_item::kind_row;
    if (text == "-") {
        m->add_item(popup_menu_item::kind_separator, nullptr, 0, false);
        return;
    }
    m->add_item(popup_menu_item::kind_row, text.c_str(), value, false)->flags = flags;
}

// Lays the menu out at the pointer within the screen height and centres it
// (keys open these menus: the anchor may be older than the pointer).
void open_centred(popup_menu* m) {
    m->layout(scene_mouse_x(), scene_mouse_y(), scene_screen_height() - 1);
    m->center(false, false);
}

// Names and peers' texts are made plain before they join a menu text.
std::string format(const char* pattern, const char* a = "", const char* b = "", const char* c = "", const char* d = "") {
    return popup_text_fill(pattern, {popup_text_plain(a), popup_text_plain(b), popup_text_plain(c), popup_text_plain(d)});
}

bool in_dedicated_server() { return dedicated_server && !network_client && multiplayer_program; }

craft_record* player_record() { return craft_record_of(player_craft); }
// Null without a craft, without a target, or when the target is not a full object. Code that must
// accept static objects such as planets uses `player_target_core` instead.
dynamic* player_target() {
    craft_record* c = player_record();
    if (!c) return nullptr;
    object_core* t = head_resolve(c->craft_target) ? static_cast<object_core*>(head_resolve(c->craft_target)) : nullptr;
    return t && t->is_full() ? t->as_dynamic() : nullptr;
}
object_core* player_target_core() {
    craft_record* c = player_record();
    return c ? static_cast<object_core*>(head_resolve(c->craft_target)) : nullptr;
}

region* player_region() {
    if (in_dedicated_server()) return tacops_region;
    return player_craft ? region_from_handle(player_craft->region) : nullptr;
}
// `r` must point into the `regions` array, since the index is the distance from its start. The
// result is compared with the region number each client carries.
int region_index_of(const region* r) { return r && regions ? int(r - regions) : -1; }
const char* region_display_name(const region* r) { return r ? r->name() : ""; }

void line_reset() {
    chat_length = 0;
    chat_line[0] = '_';
    chat_line[1] = 0;
}

// The message line's menu; sets `chat_line_full` when even the narrower
// style does not fit the screen.
void build_line_menu() {
    popup_menu_close_all();
    chat_line_full = 0;
    popup_menu* m = chat_menu(3, "ENTER MESSAGE. ENTER:SEND ESC:TOGGLE LOG DISPLAY");
    // The line shows as typed: its markers are not the menu's.
    popup_menu_item* line = m->add_item(popup_menu_item::kind_row, chat_line, 1, true);
    const int w = scene_screen_width();
    // The menu may take fifteen sixteenths of the width: on a screen 640 wide, 640 - 40 = 600.
    const int room = w - w / 16;
    open_centred(m);
    // The frame is only known after a layout, so the menu is laid out, measured, and laid out
    // again once the font has changed.
    if (room < m->frame[2] - m->frame[0]) {
        line->font = chat_narrow_font;
        open_centred(m);
        if (room < m->frame[2] - m->frame[0]) chat_line_full = 1;
    }
}

void build_recipient_menu() {
    popup_menu_close_all();
    popup_menu* m = chat_menu(1, "Send To...");
    if (chat_previous_kind == 5) {
        add_item(m, "(Enter) \tPrevious Recipient Set");
    } else {
        // With nothing sent yet, Enter must still mean something, so the previous choice is preset
        // to everyone before the row is written.
        if (chat_previous_kind == 0) {
            std::snprintf(chat_previous_text, sizeof chat_previous_text, "ALL");
            chat_previous_kind = 1;
        }
        add_item(m, format("(Enter) \tPrevious Recipient (%s)", chat_previous_text));
    }
    add_item(m, "ESC: \tCancel");
    add_item(m, "(A)\tAll Players");
    // A dedicated server gets no team row; state 4 treats its T key as A to match.
    if (!in_dedicated_server()) {
        const craft_record* c = player_record();
        add_item(m, format("(T)\t%s / %s Team", race_name(c ? c->race : 0), caste_name(c ? c->caste : 0)));
    }
    add_item(m, format("(R)\tAll players in %s", region_display_name(player_region())));
    add_item(m, "(P)\tSingle Player @");
    add_item(m, "(M)\tMultiple Players @");
    open_centred(m);
    chat_state = 4;
}

std::string client_label(const mp_client& c) {
    return format("%s / %s %s (%s)", race_name(c.race), caste_name(c.caste), c.name, c.ship_name);
}

// The cursor goes to the middle of the screen's width, the pointer with it.
void cursor_to_middle() {
    cursor_x = scene_screen_width() / 2;
    place_os_cursor();
}

// The order menu for the player's target.
void build_order_menu() {
    object_core* target = player_target_core();
    // The target can vanish between the request for the menu and this step; the machine then goes
    // idle instead of showing orders for nothing.
    if (!target) {
        chat_state = 0;
        return;
    }
    // An object that is not full gives null here and so falls to the "cannot issue orders" menu.
    dynamic* d = target->is_full() ? target->as_dynamic() : nullptr;
    popup_menu_close_all();
    if (d && d->takes_player_orders()) {
        popup_menu* m = chat_menu(1, format("ORDERS TO %s", full_name(target)));
        const object_core* designated = static_cast<object_core*>(head_resolve(designated_target));
        const std::string other = designated ? full_name(designated) : "";
        // F2 and F3 need a second object, the designated target. Without one their rows are
        // disabled, and `order_key` also tests for it before giving either order.
        const uint32_t other_flags = designated ? 0 : popup_item_disabled;
        add_item(m, "-");
        add_item(m, "ESC: \tCANCEL");
        add_item(m, " F1 \tDEFEND/ESCORT ME");
        add_item(m, format(" F2 \tDEFEND/ESCORT %s", other.c_str()), other_flags);
        add_item(m, format(" F3 \tENGAGE/ATTACK %s", other.c_str()), other_flags);
        add_item(m, " F4 \tS.A.D. PROFILE");
        add_item(m, " F5 \tS.E.A.D. PROFILE");
        add_item(m, " F6 \tC.A.P. PROFILE");
        add_item(m, " F7 \tHALT");
        add_item(m, " F8 \tRETURN TO BASE");
        add_item(m, " F9\tRESUME WAYPOINTS");
        add_item(m, "< >\tCYCLE TARGETS");
        open_centred(m);
        chat_state = 12;
    } else {
        popup_menu* m = chat_menu(1, format("CANNOT ISSUE ORDERS TO %s", full_name(target)));
        add_item(m, "-");
        add_item(m, "ESC: \tCANCEL");
        add_item(m, "< >\tCYCLE TARGETS");
        open_centred(m);
        chat_state = 13;
    }
}

void cycle_target_and_rebuild(int code) {
    // Scan code 51 is the comma key and 52 the period key, the unshifted "<" and ">". State 11
    // makes the next step build the menu afresh, because the new target may or may not take
    // orders.
    key_radar.cycle(code == 51 ? 1 : 2);
    popup_menu_close_all();
    chat_state = 11;
}

void order_key(int code) {
    if (code == 51 || code == 52) {
        cycle_target_and_rebuild(code);
        return;
    }
    // Scan codes 59 to 68 are F1 to F10; 87 and 88 are F11 and F12, which lie outside that run.
    const bool function_key = (code >= 59 && code <= 68) || code == 87 || code == 88;
    // `target` receives the order and `designated` is what the order is about. Both are resolved
    // again at the key press, since either may have gone while the menu was open.
    dynamic* target = player_target();
    dynamic* designated = dynamic_resolve(designated_target);
    if (function_key && target) {
        switch (code) {
            case 59:
                // F1 clears the old goal and state before the player's craft becomes both target
                // and leader. F2 changes the leader alone.
                target->goal = {};
                target->state = 0;
                set_target(*target, player_craft);
                set_leader(*target, player_craft);
                break;
            case 60:
                if (designated) set_leader(*target, designated);
                break;
            case 61:
                if (designated) order_strike(*target, designated);
                break;
            case 62: order_sad(*target, -1, -1); break;
            case 63: order_sead(*target, -1, -1); break;
            case 64: order_cap(*target, -1, -1); break;
            case 65: order_stop(*target); break;
            case 66: return_to_base(*target); break;
            case 67: resume_waypoints(*target); break;
            default: break;  // F10, F11, F12: no order
        }
    }
    // Whatever key arrives, the menu closes, so Esc needs no case of its own.
    popup_menu_close_all();
    chat_state = 0;
    if (function_key) number_key_held = 1;
}

void dismiss() { radio_message_end(); }

void forward_view_unless_on_foot() {
    if (view_mode != 24) camera_select_cockpit_view(1);
}

// The pause: everything stops until a key code arrives, and that key is used up.
void pause_game() {
    sound_mute_all();
    music_pause();
    // Drops keys already queued; otherwise one of them would end the pause at once.
    key_flush();
    for (;;) {
        // The loop blocks its caller, so while paused the only work done here is what the pump
        // does. A null pump is allowed, but then the loop runs without a sleep.
        if (pause_pump) pause_pump();
        if (key_next_code() != 0) break;
    }
    music_resume();
    dismiss();
    // Starting from zero again means the next pause prompt also needs two steps before it blocks.
    pause_counter = 0;
}

void planetfall_yes() {
    craft_record* c = player_record();
    if (!c || is_towed(*c)) return;
    // A planet is a static object of its region, not a full dynamic.
    object_core* target = player_target_core();
    if (!target || !target->is_planetary_location()) return;
    const double dx = target->position.x - c->position.x, dy = target->position.y - c->position.y,
                 dz = target->position.z - c->position.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Nearer than 10,000,000 units the autopilot flies there; from that distance on a jump is
    // made. An offset of (6,000,000, 8,000,000, 0) is exactly 10,000,000 away and therefore jumps.
    if (distance < 10000000.0) {
        standin_record("planetfall_jump 0", c);
        set_planet_location(*c, target->location_record());
        // The target's own position is the fallback. When the location just set names a static
        // object that still resolves, the autopilot heads for that object instead.
        vec3d point = target->position;
        if (const region_location* l = planet_location(*c)) {
            const object_core* planet = static_cast<const object_core*>(head_resolve(l->static_object));
            if (planet) point = planet->position;
        }
        transit_autopilot_to(point);
    } else {
        jump_key();
        // The destination is recorded only if the jump key really put the craft in transit; a jump
        // that did not start leaves the location as it was.
        if (c->transit) {
            set_planet_location(*c, target->location_record());
            standin_record("planetfall_jump 1", c);
        }
    }
}

void prompt_answer(int code) {
    // 1. The modifiers do not matter.
    const int key = code % 100;
    // 21 and 49 are the scan codes of Y and N. The remainder by 100 drops whatever was added in
    // hundreds, so 21, 121 and 221 all count as yes.
    const bool yes = key == 21, no = key == 49;
    // 2. A prompt about the target goes when the target does.
    if (player_craft && (radio_prompt == 6 || radio_prompt == 7 || radio_prompt == 10 || radio_prompt == 14)) {
        object_core* t = player_target_core();
        // A target that no longer resolves, or whose life value is anything but 0x80, ends the
        // prompt before the key is looked at, so a Y pressed too late does nothing. The craft's
        // target handle is cleared as well.
        if (!t || t->life != 0x80) {
            dismiss();
            if (craft_record* c = player_record()) c->craft_target = {};
            return;
        }
    }
    // 3.
    if (radio_prompt == 0) return;
    // Only prompt 2 counts steps, so any other prompt in between starts its count over.
    if (radio_prompt != 2) pause_counter = 0;
    // `dedicated_server` stays set in every process that is not a client, the
    // single-player program too; only the multiplayer program's server is one.
    const bool client_or_server = network_client || (multiplayer_program && dedicated_server);
    switch (radio_prompt) {
        case 1:
        case 18:
            if (yes) {
                // The prompt number is copied before the release, so the choice of exit state does
                // not depend on what the release leaves in `radio_prompt`.
                const int kind = radio_prompt;
                radio_message_release();
                // A client or a multiplayer server leaves with state 4 for either prompt.
                // Otherwise prompt 1 gives 2 and prompt 18 gives 3.
                loop_exit_state = client_or_server ? 4 : (kind == 1 ? 2 : 3);
            } else if (no) {
                dismiss();
            }
            break;
        case 2:
            // The first step only raises the counter to 1; the second reaches 2 and blocks in
            // `pause_game`. No key is needed to get there.
            if (++pause_counter >= 2) pause_game();
            break;
        case 3:
            if (yes) {
                dismiss();
                transit_select_destination();
            } else if (no) {
                // Each refusal doubles the count, so 1 becomes 2 and then 4, while 0 stays 0.
                if (gamer) gamer->tow_requests = int16_t(gamer->tow_requests * 2);
                dismiss();
            }
            break;
        case 4: radio_message_release(); break;
        case 6:
        case 14:
            // N is passed on as well: the docking call receives false rather than being skipped.
            // Any other key leaves the prompt standing.
            if (yes || no) {
                const int kind = radio_prompt;
                dismiss();
                if (kind == 6) transit_dock_confirm(yes);
                else transit_dock_cancel(yes);
            }
            break;
        case 7:
            if (yes) {
                dismiss();
                dynamic* t = player_target();
                // Tested again because the check above accepts any live object, while a transfer
                // needs a full dynamic.
                if (t && player_craft) transfer_cargo(*t, player_craft, 445, 461);
                player_hud_settings().vdd_page = 1;
            } else if (no) {
                dismiss();
            }
            break;
        case 8:
            if (yes) {
                dismiss();
                transit_player_eject(true);
            } else if (no) {
                dismiss();
            }
            break;
        case 10:
            if (yes) {
                dismiss();
                transit_recover_target();
            } else if (no) {
                dismiss();
            }
            break;
        case 11:
            // This prompt waits for no answer: the first step that sees it switches the screen,
            // even with a key code of 0.
            set_screen(17, nullptr, 20);
            dismiss();
            break;
        case 12:
            if (yes) {
                dismiss();
                planetfall_yes();
            } else if (no) {
                // N does not cancel here; it declines the planet and makes the ordinary jump.
                dismiss();
                jump_key();
            }
            break;
        case 13: {
            const region* r = player_craft ? region_from_handle(player_craft->region) : nullptr;
            const bool surface = r && r->surface_kind != 0;
            if (yes) {
                dismiss();
                if (surface) transit_return_to_space();
            } else if (no || !surface) {
                // On a surface the prompt waits for Y or N. Away from one there is nothing to
                // leave, so any step ends it.
                dismiss();
            }
            break;
        }
        case 16:
            // 22 is the scan code of U, which closes the prompt just as N does.
            if (yes || no || key == 22) {
                dismiss();
                if (yes) {
                    forward_view_unless_on_foot();
                    player_station_service();
                }
            } else {
                // Any other code, 0 included, turns the view forward while the prompt stays up.
                // Prompt 17 below has no such branch.
                forward_view_unless_on_foot();
            }
            break;
        case 17:
            if (yes || no || key == 22) {
                dismiss();
                if (yes) {
                    forward_view_unless_on_foot();
                    menu_open_portal_destination();
                }
            }
            break;
        default: break;  // 5, 9, 15: nothing
    }
}

// The mouse state of the previous online-list step, kept so that a release can be told from a
// button that was never down.
uint8_t chat_button_before = 0;

}  // namespace

void (*pause_pump)() = pause_sleep;

void chat_input_reset() {
    chat_state = 0;
    line_reset();
    chat_line_full = chat_scroll_hold = chat_log_visible = 0;
    chat_recipient_kind = chat_previous_kind = 0;
    // The text may be left empty because a previous kind of 0 makes the recipient menu fill in
    // "ALL" before showing it.
    chat_previous_text[0] = 0;
    chat_single_slot = 0;
    pause_counter = 0;
    number_key_held = 0;
    chat_button_before = 0;
    pause_pump = pause_sleep;
}

bool keys_to_popup_or_chat(int code, int character) {
    // An open menu with focus has first claim on the key. If it refuses the key, the chat state or
    // the prompt may still take it.
    if (popup_menu_chain && popup_menu_chain->focus && popup_menu_chain->key(code)) return true;
    if (chat_state == 0 && radio_prompt == 0) return false;
    // While a state or prompt is active the key counts as used even when it had no effect, so the
    // caller can keep it from the flight controls.
    chat_input_step(code, character);
    return true;
}

void chat_input_open(int mode) {
    if (mode == 0) chat_state = 1;
    else if (mode == 1) chat_state = 10;
}

// Returns 0 to go on editing, 1 for Enter, 2 for Esc and 3 to 9 for the log-scrolling keys. The
// switch looks at the scan code first, so those keys never add their character to the line.
int text_entry_key(int character, bool reset, int scan_code) {
    if (reset) {
        line_reset();
        return 0;
    }
    if (!character && !scan_code) return 0;
    switch (scan_code) {
        case 1: return 2;
        case 28: return 1;
        case 14:
            if (chat_length > 0) {
                --chat_length;
                // Moves the mark back over the last character: "AB_" with length 2 becomes "A_"
                // with length 1. On an empty line nothing happens.
                chat_line[chat_length] = '_';
                chat_line[chat_length + 1] = 0;
            }
            return 0;
        case 71: return 3;
        case 72: return 4;
        case 73: return 5;
        case 79: return 6;
        case 80: return 7;
        case 81: return 8;
        case 58: return 3;
        case 83: return program_log ? 9 : 0;
        default: break;
    }
    // The range test comes first because the `ctype` functions are undefined for most negative
    // values and for values beyond a byte.
    const bool printable = character > 0 && character < 128 &&
                           (std::isalnum(character) || std::ispunct(character) || std::isspace(character));
    // The last character allowed goes to index `chat_line_max` - 1, which puts the mark at
    // `chat_line_max` and the terminator in the final byte.
    if (printable && chat_length < chat_line_max && !chat_line_full) {
        chat_line[chat_length++] = char(character);
        chat_line[chat_length] = '_';
        chat_line[chat_length + 1] = 0;
    }
    return 0;
}

void chat_input_step(int code, int character) {
    // The single-player program has no recipients and no online list.
    const bool chat_exists = multiplayer_program;
    int state = chat_state;
    // Only the local copy becomes 0, which sends the key to the prompt handling. The order states
    // 11 to 13 lie outside the range and work in both programs.
    if (!chat_exists && state >= 3 && state <= 10) state = 0;
    switch (state) {
        case 1:
            chat_line_full = 0;
            text_entry_key(0, true, 0);
            popup_menu_close_all();
            chat_scroll_hold = 0;
            [[fallthrough]];
        case 2: {
            // Tests `chat_state`, not the local copy: on arrival from state 1 it is still 1, so
            // the empty line is drawn at once without waiting for a key.
            if (chat_state == 2 && !code && !character) return;
            chat_state = 2;
            const int r = text_entry_key(character, false, code);
            if (r == 0) {
                // Every edit rebuilds the whole menu, which also renews the check that the line
                // fits.
                build_line_menu();
            } else if (r == 1) {
                popup_menu_close_all();
                if (chat_length > 0) chat_state = 3;
                chat_scroll_hold = 0;
            } else if (r == 2) {
                // Esc normally toggles the log. After scrolling it leaves the log showing, and
                // only the line closes.
                if (!chat_scroll_hold) chat_log_visible = !chat_log_visible;
                if (chat_log_visible) target_list_timer = 0;
                popup_menu_close_all();
                chat_state = 0;
                chat_scroll_hold = 0;
            } else {
                chat_scroll_hold = 1;
                chat_log_visible = 1;
                target_list_timer = 0;
                // Results 3 to 9 become scroll commands 0 to 6.
                chat_scroll(r - 3);
            }
            return;
        }
        case 3: build_recipient_menu(); return;
        case 4: {
            if (!code) return;
            int c = code;
            // 20 is T and 30 is A; a dedicated server has no team, so both address everyone.
            if (in_dedicated_server() && c == 20) c = 30;
            int kind = 0;
            if (c == 30) kind = 1;
            else if (c == 19) kind = 2;
            else if (c == 20) kind = 3;
            else if (c == 28) kind = chat_previous_kind ? chat_previous_kind : chat_recipient_kind;
            // Enter repeats the previous kind. For kinds 4 and 5 the slot or the client marks from
            // last time still stand, so no list has to be opened.
            if (kind) {
                chat_recipient_kind = kind;
                chat_send();
                popup_menu_close_all();
                chat_state = 0;
            } else if (c == 25) {
                chat_state = 5;
            } else if (c == 50) {
                chat_state = 6;
            } else {
                // Any other key, Esc among them, drops the message unsent.
                popup_menu_close_all();
                chat_state = 0;
            }
            return;
        }
        case 5:
        case 6: {
            popup_menu_close_all();
            if (state == 5) chat_select_player_menu(nullptr, 0);
            else chat_select_players_menu(nullptr, 0);
            // Focus hands the following keys to the list. The state can return to 0 because the
            // list's handler does the sending.
            if (popup_menu_chain) popup_menu_chain->focus = true;
            chat_state = 0;
            return;
        }
        case 10: {
            mp_show_online_menu();
            uint8_t held = 0;
            for (int i = 0; i < 8; ++i)
                if (config.devices.mouse.buttons[i] & 0x80) held = 1;
            // The list reacts when the button goes up, not down: held on one step and free on the
            // next. Any key closes it too.
            const bool released = !held && chat_button_before;
            chat_button_before = held;
            if (released) {
                popup_pending_click = true;
                chat_state = 0;
            } else if (code) {
                chat_state = 0;
            }
            return;
        }
        case 11: build_order_menu(); return;
        case 12:
            if (code) order_key(code);
            return;
        case 13:
            if (code == 1) {
                popup_menu_close_all();
                chat_state = 0;
            } else if (code == 51 || code == 52) {
                cycle_target_and_rebuild(code);
            }
            return;
        default: prompt_answer(code); return;
    }
}

// Cuts a text into pieces of at most 72 characters plus a trailing "...", with "..." in front of
// each piece after the first. It cuts at the last blank from index 72 down to 53, or at 72 if
// there is none. A hundred letters without a blank give 72 letters and "...", then "..." and the
// other 28. An empty text gives one empty piece.
std::vector<std::string> chat_cut(const std::string& text) {
    constexpr size_t piece_max = 72, lowest_cut = 53;
    std::vector<std::string> pieces;
    size_t pos = 0;
    for (bool first = true;; first = false) {
        const std::string piece = (first ? "" : "...") + text.substr(pos);
        if (piece.size() <= piece_max) {
            pieces.push_back(piece);
            break;
        }
        const size_t prefix = first ? 0 : 3;
        size_t cut = piece_max;
        bool blank = false;
        for (size_t i = piece_max; i >= lowest_cut; --i)
            if (piece[i] == ' ') {
                cut = i;
                blank = true;
                break;
            }
        pieces.push_back(piece.substr(0, cut) + "...");
        // `cut` counts the three dots put in front, which are not in `text`, so they come off
        // again. A blank at the cut is skipped: a first cut at 60 resumes at 61. As `lowest_cut`
        // is far above 3, `pos` always advances.
        pos += cut - prefix + (blank ? 1 : 0);
    }
    return pieces;
}

void chat_send() {
    // 1. The line without its cursor mark.
    std::string text(chat_line, size_t(chat_length));
    // Overwrites the cursor mark, so the buffer now holds the bare text.
    chat_line[chat_length] = 0;
    // 2. The recipients.
    chat_previous_kind = chat_recipient_kind;
    // May be null, as when no craft is flown; the team kind then matches nobody.
    const craft_record* own = player_record();
    const region* here = player_region();
    uint32_t mask = 0;
    // Client slots start at 1; entry 0 is the one a client sends to below.
    for (int slot = 1; slot <= mp_client_slots; ++slot) {
        const mp_client& c = mp_clients[slot];
        if (!c.is_connected()) continue;
        bool recipient = false;
        switch (chat_recipient_kind) {
            case 1:
                // The label for the next recipient menu is written inside the loop, so with no
                // client connected the old one remains.
                std::snprintf(chat_previous_text, sizeof chat_previous_text, "ALL");
                recipient = true;
                break;
            case 2:
                std::snprintf(chat_previous_text, sizeof chat_previous_text, "ALL IN %s", region_display_name(here));
                recipient = c.region == region_index_of(here);
                break;
            case 3:
                std::snprintf(chat_previous_text, sizeof chat_previous_text, "%s / %s TEAM", race_name(own ? own->race : 0),
                              caste_name(own ? own->caste : 0));
                recipient = own && c.race == own->race && c.caste == own->caste;
                break;
            case 4:
                if (slot == chat_single_slot) {
                    std::snprintf(chat_previous_text, sizeof chat_previous_text, "%s", client_label(c).c_str());
                    recipient = true;
                }
                break;
            case 5:
                std::snprintf(chat_previous_text, sizeof chat_previous_text, "Multiple Recipients");
                recipient = c.chat_recipient != 0;
                break;
            default: break;
        }
        // Player numbers 1 to 32 map to bits 0 to 31, so player 5 sets 0x10. A number outside that
        // range would make the shift invalid and is left out.
        if (recipient && c.player_no >= 1 && c.player_no <= 32) mask |= 1u << (c.player_no - 1);
    }
    // 3.-4. The pieces.
    for (const std::string& piece : chat_cut(text)) {
        // Shown at once; a client sends it to the server with certain delivery.
        const mpm_send_chat m(piece, mask);
        if (network_client) transmit(mp_clients[0], m, true, session_channel_game);
    }
}

// Plays two parts: a null menu builds the list and installs this same function as its handler, and
// a later call with the menu handles the chosen row.
popup_menu* chat_select_player_menu(popup_menu* menu, int row) {
    // Static because the menu is given its address and outlives this call.
    static int32_t chosen = 0;
    static int rows = 0;
    if (!menu) {
        std::string text = "Select Player...";
        rows = 0;
        for (int slot = 1; slot <= mp_client_slots; ++slot) {
            if (!mp_clients[slot].is_connected()) continue;
            single_rows[rows++] = slot;
            text += "|" + client_label(mp_clients[slot]);
        }
        popup_menu* m = popup_menu_new(1);
        popup_menu_open(&chosen, m, text.c_str(), scene_screen_width() / 2, scene_screen_height() / 2, true, false);
        m->handler = chat_select_player_menu;
        return m;
    }
    // Returning the menu keeps it open, so a row that names no player changes nothing.
    if (row < 1 || row > rows) return menu;
    // Slot and kind must both be set before the send, which reads them to pick the recipient.
    chat_single_slot = single_rows[row - 1];
    chat_recipient_kind = 4;
    chat_send();
    popup_menu_close_all();
    cursor_to_middle();
    // All menus were just closed, so the pointer passed in must not be handed back.
    return nullptr;
}

popup_menu* chat_select_players_menu(popup_menu* menu, int row) {
    static int32_t chosen = 0;
    static int rows = 0;
    if (!menu) {
        std::string text = "Select Players...|SEND";
        rows = 0;
        for (int slot = 1; slot <= mp_client_slots; ++slot) {
            const mp_client& c = mp_clients[slot];
            if (!c.is_connected()) continue;
            multiple_rows[rows++] = slot;
            // Clients marked earlier show their "*" again, since the marks live in the client
            // records and not in the menu.
            text += "|" + client_label(c) + " ~" + (c.chat_recipient ? "*" : "");
        }
        popup_menu* m = popup_menu_new(1);
        popup_menu_open(&chosen, m, text.c_str(), scene_screen_width() / 2, scene_screen_height() / 2, true, false);
        m->handler = chat_select_players_menu;
        return m;
    }
    if (row == 1) {
        chat_recipient_kind = 5;
        chat_send();
        popup_menu_close_all();
        cursor_to_middle();
        return nullptr;
    }
    // Row 1 is SEND, so with three players the valid rows are 2 to 4, which stand for entries 0 to
    // 2.
    if (row < 2 || row - 2 >= rows) return menu;
    menu->choose_value(row);
    menu->toggle_current();
    // The new check state is copied to the client at once, because the send for kind 5 reads the
    // marks from there. The menu stays open for further choices.
    mp_clients[multiple_rows[row - 2]].chat_recipient = uint8_t(menu->current_check_state());
    return menu;
}

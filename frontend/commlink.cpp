// COMMLINK: the message log, its deletion, the status page and the high
// command's notices.
#include "frontend/commlink.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/roster.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"

// Display lines, already wrapped, not records: one long record takes several entries.
std::vector<std::string> commlink_log;
// Index in commlink_log of the first line on the page; paging down moves it by
// commlink_page_lines.
int commlink_top = 0;
int commlink_mode = commlink_mode_log;
long commlink_trial = 0;
int (*commlink_text_width)(const char* text) = fe_text_width;

namespace {

constexpr uint32_t com_grey = 0xffaaaaaau, com_red = 0xffaa0000u;
constexpr int com_page_y = 80, com_page_x = 45, com_page_h = 360, com_page_w = 550;
constexpr int com_comms_component = 4, com_main_computer_component = 3;
// The lock value commlink_open replaced, kept so that commlink_close can put it back.
int com_menu_lock = 0;

// The x extent of a tab on the bottom bar, and the value commlink_action receives when it is
// chosen.
struct com_tab {
    int left, right, value;
};
constexpr com_tab com_tabs[3] = {{52, 105, 5}, {106, 164, 6}, {165, 219, 7}};

// Either component's loss silences the terminal. Without a player it counts as working.
bool com_comms_destroyed() {
    if (!gamer) return false;
    return gamer->components[com_comms_component].is_destroyed() ||
           gamer->components[com_main_computer_component].is_destroyed();
}

// True for an empty line too, since all_of holds on an empty range.
bool com_blank(const std::string& line) {
    return std::all_of(line.begin(), line.end(), [](char c) { return c == ' '; });
}

// Takes y before x, the reverse of fe_text_xy and of the fields in com_text.
void com_label(int y, int x, const char* key) { fe_text_xy(msgtree_lookup(key), x, y); }
void com_value(int y, int x, const std::string& text) { fe_text_xy(text.c_str(), x, y); }

int com_player_kills() {
    // The cast gives null when the first person is not a PILOT_CLASS, and the count then reads 0.
    const auto* own = gamer ? dynamic_cast<const PILOT_CLASS*>(gamer->person(0)) : nullptr;
    return own ? own->combat_kills : 0;
}

std::string com_points_line(const char* key, int value) {
    char text[96];
    // snprintf cuts a longer line at 95 characters and keeps it terminated.
    std::snprintf(text, sizeof text, "%s %d", msgtree_lookup(key), value);
    return text;
}

// The market base the player is bound to, by its place in LBASES.INI.
std::string com_market_base_name() {
    const market* m = gamer ? market_from_handle(gamer->market) : nullptr;
    // A missing market, a place outside the table and a missing name all end as an empty text, so
    // the header can print the result unchecked.
    if (!m || m->place < 0 || size_t(m->place) >= base_table.size()) return "";
    const base_entry& b = base_table[size_t(m->place)];
    return b.name ? *b.name : "";
}

void com_violations_line() {
    com_label(150, 100, "COMMLINK_VIOLATIONS");
    com_value(150, 220, std::to_string(gamer ? int(gamer->violations) : 0));
}

// A notice's text: the key at (x, y).
struct com_text {
    const char* key;
    int x, y;
};

// What a notice shows. What it changes is kept in com_rules, and the two tables are joined by
// mode.
struct com_notice_texts {
    int mode;
    int header;  // -1 none, 0 to the player, 1 to requisitions
    bool violations;
    bool points;  // the EP and CK lines at 195 and 225
    // Rows with fewer texts leave the rest with a null key, which commlink_notice skips. Nine is
    // the longest list, so a tenth text needs a larger array.
    com_text texts[9];
};

const com_notice_texts com_notices[] = {
    {commlink_mode_kia, 1, false, false,
     {{"COMMLINK_SUBJECT", 100, 135}, {"COMMLINK_STATUSKIA", 220, 135}, {"COMMLINK_INTELKIA", 100, 165}}},
    {commlink_mode_kia_instant, -1, false, true,
     {{"COMMLINK_SUBJECT", 100, 135}, {"COMMLINK_STATUSKIA", 220, 135}, {"COMMLINK_PLAYERKIA", 100, 165}}},
    {commlink_mode_mia, 1, false, false,
     {{"COMMLINK_SUBJECT", 100, 135}, {"COMMLINK_STATUSMIA", 220, 135}, {"COMMLINK_INTELMIA", 100, 165}}},
    {commlink_mode_end_instant, -1, false, true,
     {{"COMMLINK_SUBJECT", 100, 135}, {"COMMLINK_SCENARIOEND1", 220, 135}, {"COMMLINK_SCENARIOEND2", 100, 165}}},
    {commlink_mode_end, 1, false, true,
     {{"COMMLINK_SUBJECT", 100, 135}, {"COMMLINK_SCENARIOEND3", 220, 135}, {"COMMLINK_SCENARIOEND2", 100, 165}}},
    {commlink_mode_violation, 0, true, false,
     {{"COMMLINK_SUBJECT", 100, 165},
      {"COMMLINK_ROEVIOLATION", 220, 165},
      {"COMMLINK_ROEVIOLATION1", 100, 195},
      {"COMMLINK_ROEVIOLATION2", 100, 210},
      {"COMMLINK_ROEVIOLATION3", 100, 225},
      {"COMMLINK_ROEVIOLATION4", 100, 240},
      {"COMMLINK_ROEVIOLATION5", 100, 255},
      {"COMMLINK_ROEVIOLATION6", 100, 270},
      {"COMMLINK_ROEVIOLATION7", 100, 285}}},
    {commlink_mode_guilty, 0, true, false,
     {{"COMMLINK_SUBJECT", 100, 165},
      {"COMMLINK_CMARESULTS", 220, 165},
      {"COMMLINK_CMARESULTS1", 100, 195},
      {"COMMLINK_CMARESULTS2", 100, 210},
      {"COMMLINK_CMARESULTS3", 100, 240},
      {"COMMLINK_CMARESULTS4", 100, 255},
      {"COMMLINK_CMARESULTS5", 100, 270}}},
    {commlink_mode_acquitted, 0, true, false,
     {{"COMMLINK_SUBJECT", 100, 165},
      {"COMMLINK_RESULTS", 220, 165},
      {"COMMLINK_CMARESULTS6", 100, 195},
      {"COMMLINK_CMARESULTS7", 100, 210},
      {"COMMLINK_CMARESULTS8", 100, 225},
      {"COMMLINK_CMARESULTS9", 100, 255},
      {"COMMLINK_CMARESULTS10", 100, 270},
      {"COMMLINK_CMARESULTS11", 100, 285},
      {"COMMLINK_CMARESULTS12", 100, 315}}},
};

// A mode needs a row here as well as in com_notices; with either one missing, commlink_notice
// draws and changes nothing.
const commlink_notice_rule com_rules[] = {
    {commlink_mode_kia, 2, true, "COMMLINK_LOGPLAYERKIA"},
    {commlink_mode_kia_instant, 2, true, "COMMLINK_LOGPLAYERKIA"},
    {commlink_mode_mia, 4, true, "COMMLINK_LOGPLAYERMIA"},
    {commlink_mode_end_instant, 3, true, "COMMLINK_LOGPLAYERRET"},
    {commlink_mode_end, 3, true, "COMMLINK_LOGPLAYERRET"},
    {commlink_mode_violation, -1, false, "COMMLINK_LOGPLAYERCMO"},
    {commlink_mode_guilty, 5, true, "COMMLINK_LOGPLAYERCMAG"},
    {commlink_mode_acquitted, 0, false, "COMMLINK_LOGPLAYERCMAI"},
};

// Answers the spot's value, which commlink_continue_spot set to the return screen.
int com_continue(fe_hotspot* spot) {
    fe_highlight(spot);
    return spot ? spot->value : 0;
}

int com_passive(fe_hotspot* /*spot*/) {
    fe_highlight(nullptr);
    return 0;
}

}  // namespace

// ---- the target ----

bool commlink_mode_of(const std::string& target, int game_mode, int* mode, long* trial) {
    // Game mode 2 swaps the killed and end-of-scenario notices for their instant forms; the other
    // letters ignore it.
    const bool instant = game_mode == 2;
    if (target.empty()) {
        *mode = commlink_mode_log;
        return true;
    }
    switch (target[0]) {
        case 'C': *mode = commlink_mode_delete; return true;
        case 'D':
        case 'K': *mode = instant ? commlink_mode_kia_instant : commlink_mode_kia; return true;
        case 'M': *mode = commlink_mode_violation; return true;
        case 'R': *mode = instant ? commlink_mode_end_instant : commlink_mode_end; return true;
        case 'S': *mode = commlink_mode_mia; return true;
        // The number follows the letter: "T3" gives trial 3, and a bare "T" gives 0 because atol
        // finds no digits. The other letters leave the trial untouched.
        case 'T':
            *mode = commlink_mode_trial;
            *trial = std::atol(target.c_str() + 1);
            return true;
        default: return false;
    }
}

void commlink_parse_target() {
    // Only the program's own calls set the letters: another one is a fault
    // of the program, not of a file or a peer.
    if (!commlink_mode_of(fe_commlink_target, gamer ? gamer->mode : 0, &commlink_mode, &commlink_trial))
        fatal_exit(msgtree_lookup("COMMLINK_INVALIDARG"), -1);
}

// ---- the log ----

void commlink_wrap_record(const char* text) {
    // An empty record adds no line at all.
    if (!text || !*text) return;
    const std::string all(text);
    size_t start = 0;
    bool first = true;
    // A pass makes one display line: it grows the text a character at a time until it measures too
    // wide, cuts there, and starts the next line past the blanks at the cut.
    while (start < all.size()) {
        size_t last_blank = std::string::npos;
        size_t cut = all.size();
        for (size_t i = start; i < all.size(); ++i) {
            // Noted before the width test, so a blank that itself crosses the limit can still be
            // the cut.
            if (all[i] == ' ') last_blank = i;
            const std::string part = all.substr(start, i - start + 1);
            if (commlink_text_width(part.c_str()) > commlink_wrap_width) {
                // At the last blank, else here; one character at least.
                cut = last_blank != std::string::npos && last_blank > start ? last_blank : std::max(i, start + 1);
                break;
            }
        }
        // Continuation lines are indented so that the start of a record stands out.
        commlink_log.push_back((first ? "" : "    ") + all.substr(start, cut - start));
        first = false;
        start = cut;
        if (start >= all.size()) break;
        while (start < all.size() && all[start] == ' ') ++start;
    }
}

int commlink_read_records(std::string_view bytes) {
    int count = 0;
    size_t at = 0;
    // A record ends at a zero, at the length limit or at the end of the bytes, so an image without
    // a final zero still gives its last record.
    while (at < bytes.size()) {
        size_t length = 0;
        while (at + length < bytes.size() && length < size_t(commlink_record_max) && bytes[at + length] != '\0')
            ++length;
        const std::string record(bytes.substr(at, length));
        commlink_wrap_record(record.c_str());
        // The zero after the record, or the character after 254, is skipped.
        at += length + 1;
        // Counts the terminator too: a record of 10 characters adds 11.
        count += int(length) + 1;
        // A log this long is not shown: the rest need not be wrapped.
        if (count >= commlink_too_big) break;
    }
    return count;
}

int commlink_read_log() {
    commlink_log.clear();
    commlink_top = 0;
    platform::read_error why = platform::read_error::none;
    const std::optional<std::string> bytes = platform::read_whole_file(player_log_path(), player_state_file_cap, &why);
    // A file past the cap answers the too-big count, which makes commlink_run_mode ask for
    // deletion. Other read failures answer 1, and the page is simply drawn empty.
    if (!bytes) return why == platform::read_error::too_large ? commlink_too_big : 1;
    // The top then moves on to the last page, where the newest entries are. With 50 lines it goes
    // 0, 24, 48 and stops, since 48 + 24 is past the end.
    const int count = commlink_read_records(*bytes);
    while (size_t(commlink_top + commlink_page_lines) < commlink_log.size()) commlink_top += commlink_page_lines;
    return count;
}

void delete_log() {
    // The mode doubles as the guard: callers must be in another mode, such as delete or too-big,
    // for anything to happen.
    if (commlink_mode == commlink_mode_log) return;
    platform::remove_file(player_log_path());
    commlink_log.clear();
    // Written after the file is removed and before it is read again, so the new log already shows
    // its date line.
    if (gamer) gamer->log_date_line();
    commlink_read_log();
    // The read may leave the top on a later page; the page drawn next is the first.
    commlink_top = 0;
    commlink_draw_page(0);
    // Back in log mode, a second call does nothing and commlink_arrows may offer live buttons.
    commlink_mode = commlink_mode_log;
}

// ---- drawing and the controls ----

void commlink_draw_page(int first) {
    // With the terminal destroyed not even the background is restored.
    if (com_comms_destroyed()) return;
    fe_restore_background(com_page_y, com_page_x, com_page_h, com_page_w);
    fe_set_colour(com_grey);
    // A negative index just clears the page area.
    if (first < 0) return;
    int y = com_page_y;
    for (int i = 0; i < commlink_page_lines && size_t(first + i) < commlink_log.size(); ++i) {
        const std::string& line = commlink_log[size_t(first + i)];
        fe_text_left(y, com_page_x, line.c_str());
        // Blank lines take half the height. A full page of 24 text lines needs 336 of the 360
        // available.
        y += com_blank(line) ? 7 : 14;
    }
}

void commlink_tabs() {
    // In the too-big mode the question's buttons are already up when this is called, so the layers
    // are left as they are.
    if (commlink_mode != commlink_mode_too_big) fe_clear_layers(1, true);
    for (const com_tab& t : com_tabs)
        if (fe_hotspot* s = fe_area_button(427, t.left, 458, t.right, 1, t.value, commlink_tab_clicked))
            s->flags |= fe_spot_hover_callback | fe_spot_result_ends;
    // The value -1 makes commlink_tab_clicked update the highlight and run no action.
    if (fe_hotspot* s = fe_hotspot_push(1, 0, 0, 0, 0, -1, nullptr, commlink_tab_clicked)) s->flags |= fe_spot_passive;
}

void commlink_arrows() {
    fe_clear_layers(2, true);
    // Places the arrows by their right edge at 41: a width of 20 gives x 21.
    const int x = 41 - fe_arrows[0][0].width;
    const bool log = commlink_mode == commlink_mode_log;
    // Outside log mode, or with nothing above, the arrow is a plain picture with no button behind
    // it.
    if (commlink_top > 0 && log) fe_bitmap_button(&fe_arrows[0][1], 80, x, 2, 1, commlink_tab_clicked);
    else fe_arrows[0][0].blit(80, x, true);
    // With 50 lines, a top of 24 has more below (48 < 50), and a top of 48 has none.
    const bool more = size_t(commlink_top + commlink_page_lines) < commlink_log.size();
    if (more && log) fe_bitmap_button(&fe_arrows[1][1], 100, x, 2, 2, commlink_tab_clicked);
    else fe_arrows[1][0].blit(100, x, true);
}

void commlink_controls() {
    // The notices get no tabs or arrows here, because commlink_notice has put up its own continue
    // spot.
    if (commlink_mode == commlink_mode_too_big) {
        commlink_tabs();
    } else if (commlink_mode == commlink_mode_log || commlink_mode == commlink_mode_delete) {
        if (com_comms_destroyed()) {
            fe_set_colour(com_red);
            fe_text_xy(msgtree_lookup("COMMLINK_MALFUNCTION"), 50, 106);
            return;
        }
        commlink_tabs();
        commlink_arrows();
    }
}

int commlink_tab_clicked(fe_hotspot* spot) {
    // No spot counts as the log tab, which is how commlink_delete_answer returns to the log after
    // a no.
    const int value = spot ? spot->value : 5;
    fe_highlight(spot);
    // The tabs ask for the callback on hover as well, so the action waits for a nonzero
    // fe_pass_button; without it just the highlight changes.
    if (value != -1 && fe_pass_button != 0) commlink_action(value);
    return 0;
}

void commlink_action(int value) {
    switch (value) {
        case 1:
        case 2: {
            const int old = commlink_top;
            if (value == 1) {
                // Clamped at the start: from 30 the top goes to 6, from 20 to 0.
                commlink_top = commlink_top > commlink_page_lines ? commlink_top - commlink_page_lines : 0;
            } else if (size_t(commlink_top + commlink_page_lines) < commlink_log.size()) {
                commlink_top += commlink_page_lines;
            }
            // Skips the redraw when the page did not move and the log is already showing.
            if (commlink_top != old || commlink_mode != commlink_mode_log) {
                commlink_draw_page(commlink_top);
                commlink_mode = commlink_mode_log;
            }
            commlink_arrows();
            break;
        }
        case 5:
            fe_screen_begin("com-log.bmp");
            // Set before the arrows are built, since commlink_arrows gives live buttons in log
            // mode alone.
            commlink_mode = commlink_mode_log;
                    commlink_draw_page(commlink_top);
            commlink_arrows();
            break;
        case 6:
            fe_screen_begin("com-sta.bmp");
            commlink_mode = commlink_mode_status;
            fe_set_colour(com_grey);
            roster_draw_page(14, 0, 85, 26, 320);
            if (fe_caste_is_service()) roster_draw_page(16, 0, 85, 344, 610);
            if (gamer && gamer->career == 0) roster_draw_crew_stats();
            break;
        case 7:
            fe_screen_begin("com-clr.bmp");
            // Takes the log's arrows away before the yes and no buttons go onto the same layer.
            fe_clear_layers(2, true);
            fe_set_colour(com_grey);
            fe_text_left(190, 240, msgtree_lookup("COMMLINK_DELETELOG2"));
            fe_text_button_centre(190, 400, msgtree_lookup("COMMLINK_YES"), 2, 1, commlink_delete_answer);
            fe_text_button_centre(190, 430, msgtree_lookup("COMMLINK_NO"), 2, 0, commlink_delete_answer);
            // delete_log does nothing in log mode, so a yes depends on this change.
            commlink_mode = commlink_mode_delete;
            break;
        case 8: active_screen = return_screen; break;
        default: break;
    }
}

int commlink_delete_answer(fe_hotspot* spot) {
    if (spot && spot->value != 0) {
        // Leaves the mode at log and the top at 0, which the page and arrows drawn next rely on.
        delete_log();
        fe_screen_begin("com-log.bmp");
        commlink_draw_page(commlink_top);
        commlink_arrows();
        return 0;
    }
    fe_screen_begin("com-log.bmp");
    commlink_tab_clicked(nullptr);
    return 0;
}

// ---- the notices ----

void commlink_header(int kind) {
    if (!gamer) return;
    fe_set_colour(com_grey);
    com_label(90, 100, "COMMLINK_DATETIME");
    com_value(90, 220, format_game_date(gamer->clock_minutes));
    com_label(105, 100, "COMMLINK_FROM");
    com_label(105, 220, "COMMLINK_COMMANDCENTER");
    com_label(120, 100, "COMMLINK_TO");
    // Kind 0 addresses the player by rank and name and adds the last location; other kinds go to
    // requisitions.
    if (kind == 0) {
        com_value(120, 220, std::string(gamer->rank_title()) + " " + std::string(fe_field(gamer->name)));
        com_label(135, 100, "COMMLINK_LASTLOCATION");
        com_value(135, 220, com_market_base_name());
    } else {
        com_label(120, 220, "COMMLINK_REQUISITIONS");
    }
}

void commlink_continue_spot(bool reset_profile) {
    // The return screen is read now and stored in the spot, so a later change to it does not alter
    // this button's answer.
    if (fe_hotspot* s = fe_area_button(430, 50, 460, 220, 2, return_screen, com_continue))
        s->flags |= fe_spot_hover_callback | fe_spot_result_ends;
    if (fe_hotspot* s = fe_hotspot_push(2, 0, 0, 0, 0, -1, nullptr, com_passive)) s->flags |= fe_spot_passive;
    // Saved as soon as the notice goes up, without waiting for the player to continue.
    if (reset_profile) {
        config.setPlayerProfile(99);
        config.save();
    }
}

const commlink_notice_rule* commlink_notice_of(int mode) {
    for (const commlink_notice_rule& r : com_rules)
        if (r.mode == mode) return &r;
    return nullptr;
}

void commlink_notice(int mode) {
    const com_notice_texts* n = nullptr;
    for (const com_notice_texts& k : com_notices)
        if (k.mode == mode) n = &k;
    const commlink_notice_rule* rule = commlink_notice_of(mode);
    // Leaving here also means no continue spot, no log entry and no change of status.
    if (!n || !rule || !gamer) return;
    if (n->header >= 0) commlink_header(n->header);
    fe_set_colour(com_grey);
    // Drawn before an acquittal clears the violations below, so the notice shows the count the
    // trial was held on.
    if (n->violations) com_violations_line();
    for (const com_text& t : n->texts)
        if (t.key) com_label(t.y, t.x, t.key);
    if (n->points) {
        com_value(195, 100, com_points_line("COMMLINK_EP", gamer->points));
        com_value(225, 100, com_points_line("COMMLINK_CK", com_player_kills()));
    }
    commlink_continue_spot(rule->reset_profile);
    // The entry goes to the player's log when the notice is shown, whatever the player does next.
    gamer->log_event("", msgtree_lookup(rule->log_key));
    if (mode == commlink_mode_acquitted) gamer->set_violations(0);
    // The status is the notice's last change.
    if (rule->status >= 0) gamer->status = int16_t(rule->status);
}

bool commlink_trial_verdict() {
    // Past the seventh trial the verdict is guilty without a random draw.
    if (commlink_trial > 7) return true;
    const long violations = gamer ? gamer->violations : 0;
    // With 4 violations at trial 3 the sum is 4 + 6 = 10, so a draw below 10 out of 30 is guilty,
    // about one in three if the draws are even. Both more violations and later trials raise the
    // odds.
    return float(violations + 2 * commlink_trial) > rand_float(30.0f);
}

// ---- the screen ----

void commlink_run_mode() {
    switch (commlink_mode) {
        case commlink_mode_log: {
            commlink_top = 0;
            const int count = commlink_read_log();
            // commlink_read_records stops once it reaches the limit, so a count at or above it
            // means the wrapped lines may be incomplete.
            if (count < commlink_too_big) {
                commlink_draw_page(commlink_top);
                break;
            }
            fe_restore_background(com_page_y, com_page_x, com_page_h, com_page_w);
            fe_set_colour(com_grey);
            fe_text_centre(190, 320, msgtree_lookup("COMMLINK_DELETELOG1"));
            fe_text_button_centre(210, 290, msgtree_lookup("COMMLINK_YES"), 2, 1, commlink_delete_answer);
            fe_text_button_centre(210, 350, msgtree_lookup("COMMLINK_NO"), 2, 0, commlink_delete_answer);
            // Lets a yes through the guard in delete_log, and makes commlink_controls show the
            // tabs without the arrows.
            commlink_mode = commlink_mode_too_big;
            break;
        }
        // Opened with this target, the screen deletes at once; the question belongs to the tab's
        // path through commlink_action.
        case commlink_mode_delete: delete_log(); break;
        case commlink_mode_trial:
            // The verdict replaces the trial mode, so commlink_close chooses the way out by guilty
            // or acquitted.
            commlink_mode = commlink_trial_verdict() ? commlink_mode_guilty : commlink_mode_acquitted;
            commlink_notice(commlink_mode);
            break;
        default: commlink_notice(commlink_mode); break;
    }
}

void commlink_open() {
    commlink_log.clear();
    commlink_top = 0;
    // Comes first because the mode it sets chooses the background and what is run.
    commlink_parse_target();
    fe_clear_layers(1, true);
    fe_screen_begin(commlink_mode == commlink_mode_log ? "com-log.bmp" : "com-dead.bmp");
    com_menu_lock = fe_set_menu_lock(0);
    commlink_run_mode();
    // Last, because running the mode can change it: a delete ends as log, and an oversized log as
    // too-big.
    commlink_controls();
}

int commlink_close(int answer) {
    fe_background.release();
    fe_clear_layers(1, true);
    fe_set_menu_lock(com_menu_lock);
    commlink_log.clear();
    commlink_log.shrink_to_fit();
    fe_commlink_target.clear();
    // Goes by the mode at the end, not the one the screen was opened with. The instant notices,
    // too-big and delete have no case, so the active screen stays as it is.
    switch (commlink_mode) {
        case commlink_mode_log:
        case commlink_mode_violation:
        case commlink_mode_acquitted:
        case commlink_mode_status: active_screen = return_screen; break;
        case commlink_mode_kia:
        case commlink_mode_guilty:
        case commlink_mode_mia:
        case commlink_mode_end: active_screen = screen_end_of_game; break;
        default: break;
    }
    // Ending the game overrides the modal loop's answer: the exit state is set and the caller gets
    // 0.
    if (active_screen == screen_end_of_game) {
        loop_exit_state = 2;
        return 0;
    }
    return answer;
}

int commlink_screen() {
    if (fe_stand_in_player) return fe_stand_in_player(screen_commlink);
    commlink_open();
    // Without a renderer, or on the text console, nobody can answer: the
    // notice has done its work and the way out follows.
    const int answer = gfx && !console_mode ? fe_run() : return_screen;
    return commlink_close(answer);
}

// Also puts the renderer's text measure back, undoing a replacement set by a test.
void commlink_reset() {
    commlink_log.clear();
    commlink_top = 0;
    commlink_mode = commlink_mode_log;
    commlink_trial = 0;
    commlink_text_width = fe_text_width;
    com_menu_lock = 0;
}

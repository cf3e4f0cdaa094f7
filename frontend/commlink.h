#pragma once
// COMMLINK (screen id 17), the ship's communications terminal: the player's
// message log page by page, the question before the log is deleted, the
// player's status page, and the high command's notices (killed or missing
// in action, end of the scenario, rules-of-engagement violations, the
// verdict of a court martial), ordered by the target letter the screen is
// opened with. Several notices write the log, change the player's status
// and end the game.
#include <string>
#include <string_view>
#include <vector>

#include "frontend/kit.h"

enum : int {
    commlink_mode_log = 0,
    commlink_mode_delete = 1,
    commlink_mode_too_big = 2,
    commlink_mode_kia = 5,
    commlink_mode_violation = 6,
    commlink_mode_trial = 7,
    commlink_mode_guilty = 8,
    commlink_mode_acquitted = 9,
    commlink_mode_status = 12,
    commlink_mode_kia_instant = 14,
    commlink_mode_mia = 15,
    commlink_mode_end_instant = 16,
    commlink_mode_end = 17,
};

constexpr int commlink_page_lines = 24;
// A log of this many characters or more is not shown; the player is asked
// to delete it.
constexpr int commlink_too_big = 32768;
// The longest record the reader takes; a longer one goes on as a further record.
constexpr int commlink_record_max = 254;
// Display lines are no wider than this in the current font.
constexpr int commlink_wrap_width = 500;

extern std::vector<std::string> commlink_log;
extern int commlink_top;
extern int commlink_mode;
extern long commlink_trial;
// How wide a text is in the current font (the renderer's measure; tests set
// their own).
extern int (*commlink_text_width)(const char* text);

// ---- the screen ----

int commlink_screen();
// The screen's entry (the target letter, background, the mode run, the
// controls) and its way out around the modal loop; the way out answers the
// screen's next id.
void commlink_open();
int commlink_close(int answer);
// The mode the target text orders; false (and the mode unchanged) for a
// letter outside the list.
bool commlink_mode_of(const std::string& target, int game_mode, int* mode, long* trial);
void commlink_parse_target();
void commlink_run_mode();

// ---- the log ----

// The characters read (records with their terminators), 1 when the file
// cannot be opened; a file past the player-state cap is not read and counts
// as too big.
int commlink_read_log();
// The records of a log image, each at most 254 characters, wrapped into
// `commlink_log`; answers the characters taken.
int commlink_read_records(std::string_view bytes);
void commlink_wrap_record(const char* text);
// Deletes the log and starts a new one with a date record; nothing in mode 0.
void delete_log();

// ---- drawing and the controls ----

void commlink_draw_page(int first);
void commlink_controls();
void commlink_tabs();
void commlink_arrows();
int commlink_tab_clicked(fe_hotspot* spot);
void commlink_action(int value);
int commlink_delete_answer(fe_hotspot* spot);

// ---- the notices ----

void commlink_header(int kind);
void commlink_continue_spot(bool reset_profile);
// Draws the notice of the mode, writes its log entry and sets the player's status.
void commlink_notice(int mode);
// The player's status a notice leaves (-1 unchanged), whether it resets the
// profile, and its log key (null none).
struct commlink_notice_rule {
    int mode;
    int status;
    bool reset_profile;
    const char* log_key;
};
const commlink_notice_rule* commlink_notice_of(int mode);
bool commlink_trial_verdict();

// The screen's state back to its start (tests).
void commlink_reset();

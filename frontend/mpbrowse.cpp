// The server browser screen: options, search, list, details, join and back.
#include "frontend/mpbrowse.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "frontend/kit_text.h"
#include "frontend/roster_form.h"
#include "frontend/roster_profile.h"
#include "frontend/shell.h"
#include "frontend/stand_ins.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "render/render.h"

// Runs the server browser as a loop around fe_run, whose answer decides whether to search again,
// open the profile form or leave. A search only starts the network work; the idle hook then pumps
// the browser on each pass, and the refresh hook redraws the list once a change has been flagged.
// Highlight, selection and first row are indexes into the browser's current list, so a new search
// clears them. Drawing the selected server's details also copies its host and address into the
// shared state, from which a join writes them to the configuration. Type, speed and filter clicks
// only change variables and boxes until a search or a join uses them.
uint8_t mpbrowse_active = 0;
std::atomic<uint8_t> mpbrowse_changed{0};
int32_t mpbrowse_type = 0;
int32_t mpbrowse_speed = 0;
int32_t mpbrowse_filters = 0;
int16_t mpbrowse_count = 0;
int16_t mpbrowse_first = 0;
int16_t mpbrowse_selected = -1;
int32_t mpbrowse_marked = -1;
int16_t mpbrowse_player_first = 0;
int32_t mpbrowse_player_count = 0;
std::string mpbrowse_host;
std::string mpbrowse_address;
// Same order as mpb_icon_files and mpb_icon_rules, as one index serves all three. Loaded on entry
// to the screen and released when it ends.
fe_bitmap mpbrowse_icons[3];

namespace {

constexpr uint32_t mpb_white = 0xffffffffu, mpb_yellow = 0xffffff00u, mpb_grey = 0xffaaaaaau;
constexpr uint32_t mpb_black = 0xff000000u, mpb_option_fill = 0x9b5900u;
// Row i of a page is drawn at 100 + 17 * i, so the fifth row (i = 4) is at 168. The players use
// the same step from 246.
constexpr int mpb_list_top = 100, mpb_row_step = 17, mpb_player_top = 246;

struct mpb_option {
    int value, x, y;
};
constexpr mpb_option mpb_types[] = {{0, 450, 117}, {1, 450, 133}};
constexpr mpb_option mpb_speeds[] = {{0, 450, 185}, {1, 450, 202}, {2, 450, 220},
                                     {3, 450, 236}, {4, 450, 253}, {5, 450, 270}};
constexpr mpb_option mpb_filter_spots[] = {{1, 450, 321}, {2, 450, 338}, {4, 450, 355}};

// A browser key drawn at x; `missing` is drawn in its place when the server gives no text, so an
// absent "clients" reads "0" and the others stay blank.
struct mpb_column {
    int x;
    const char* key;
    const char* missing;
};
constexpr mpb_column mpb_columns[] = {{60, "hostname", ""}, {185, "clients", "0"}, {200, "maxclients", ""},
                                      {250, "ping", ""},    {300, "game", ""},    {355, "map", ""}};

// The horizontal span of a clickable column heading; `value` goes through mpbrowse_sort_key. No
// heading has the value 1, and that function has no key for it either.
struct mpb_sort_spot {
    int left, right, value;
};
constexpr mpb_sort_spot mpb_sort_spots[] = {{33, 93, 0}, {166, 225, 2}, {235, 268, 3}, {283, 320, 4}, {341, 406, 5}};

constexpr const char* mpb_icon_files[3] = {"server_password.bmp", "server_ded.bmp", "server_fleet.bmp"};
constexpr const char* mpb_icon_rules[3] = {"private", "dedicated", "fleet"};

void mpb_sleep(uint32_t ms) {
    if (fe_host.sleep_ms)
        fe_host.sleep_ms(ms);
    else
        platform::sleep_ms(ms);
}

int mpb_text_height() { return gfx ? gfx->getTextHeight("W", 1) : 0; }

void mpb_fill(int left, int top, int right, int bottom, uint32_t colour) {
    if (gfx) gfx->fillRect(left, top, right, bottom, int(colour));
}

// Goes through mpbrowse_clean, so a null value becomes an empty string and long text is cut to the
// default limit.
std::string mpb_value(int server, const char* key) { return mpbrowse_clean(browser_server_value(server, key)); }

// A rule of the server with the value "1" (without case).
bool mpb_rule_on(int server, const char* key) {
    // The walk's position is kept by the browser, not here: browser_next_rule takes no server.
    // Don't start another rule walk inside this loop.
    for (bool more = browser_first_rule(server); more; more = browser_next_rule()) {
        const char* k = browser_rule_key();
        const char* v = browser_rule_value();
        // The first rule with this key decides, even when its value is not "1"; a later duplicate
        // is not looked at.
        if (k && v && platform::equal_nocase(k, key)) return platform::equal_nocase(v, "1");
    }
    return false;
}

// The list's network work runs with the loop: each pass reads what arrived.
void (*mpb_outer_idle)() = nullptr;
// Runs the callback that was installed before the screen first, so its work goes on while the
// browser is open.
void mpb_idle() {
    if (mpb_outer_idle) mpb_outer_idle();
    browser_pump();
}

void mpb_erase_list() { fe_restore_background(62, 0, 336, 440); }

// An unchosen box is cleared by putting the background back. fe_restore_background takes top,
// left, height and width, hence y before x and 11 before 10, while mpb_fill takes left and top
// first.
void mpb_option_box(const mpb_option& o, bool chosen) {
    if (chosen)
        mpb_fill(o.x, o.y, o.x + 10, o.y + 11, mpb_option_fill);
    else
        fe_restore_background(o.y, o.x, 11, 10);
}

// Background, options, a search, the player's names and the version, the
// options panel: the screen as it is built anew after a cancelled form.
void mpb_build() {
    fe_load_background("locbak.bmp", "ros-mp.bmp");
    fe_clear_layers(1, true);
    // A stored speed outside 0 to 5 would match no option box, so it is clamped; likewise a play
    // type other than 1 becomes 0. Both must be set before mpbrowse_search below, which picks LAN
    // or Internet by the type.
    mpbrowse_speed = std::clamp(config.mpConnectSpeed(), 0, 5);
    mpbrowse_type = config.mpMultiPlayType() == 1 ? 1 : 0;
    for (const mpb_option& o : mpb_types) fe_area_button(o.y, o.x, o.y + 11, o.x + 10, 1, o.value, mpbrowse_type_clicked);
    for (const mpb_option& o : mpb_speeds)
        fe_area_button(o.y, o.x, o.y + 11, o.x + 10, 1, o.value, mpbrowse_speed_clicked);
    for (const mpb_option& o : mpb_filter_spots)
        fe_area_button(o.y, o.x, o.y + 11, o.x + 10, 1, o.value, mpbrowse_filter_clicked);
    // These buttons have no callback: their value comes back from fe_run as its answer, and
    // mpbrowse_screen acts on it.
    fe_area_button(388, 450, 410, 511, 1, mpbrowse_join, nullptr);
    fe_area_button(388, 520, 410, 581, 1, mpbrowse_back, nullptr);
    fe_area_button(414, 450, 436, 511, 1, 3, nullptr);
    fe_area_button(414, 520, 436, 581, 1, mpbrowse_refresh_button, nullptr);
    mpbrowse_search();
    fe_text_left(20, 119, mpbrowse_clean(config.mpName()).c_str());
    fe_text_left(43, 119, mpbrowse_clean(config.mpAssetName()).c_str());
    // The text colour is shared by the whole kit, so it is saved here and put back after the
    // yellow version text.
    const uint32_t colour = fe_colour;
    fe_set_colour(mpb_yellow);
    char version[32];
    std::snprintf(version, sizeof version, "v %s", game_version);
    fe_text_right(450, 580, version);
    fe_set_colour(colour);
    mpbrowse_draw_options();
}

void mpb_draw_columns(int server, int y, uint32_t colour) {
    for (const mpb_column& c : mpb_columns) {
        std::string text = mpb_value(server, c.key);
        if (text.empty()) text = c.missing;
        fe_draw_text(text.c_str(), c.x, y, colour, 0, 0);
    }
    for (int i = 0; i < 3; ++i)
        if (mpb_rule_on(server, mpb_icon_rules[i]) && mpbrowse_icons[i].texture >= 0)
            mpbrowse_icons[i].blit(y, 10 + 15 * i, true);
}

// The screen when nobody can see it: a test's player, or no renderer or the
// text console (which joins the configured server).
int mpb_unattended() {
    const int answer = fe_stand_in_screen(screen_server_browser, "SERVER BROWSER");
    // Only these two answers change the active and return screens; another answer is passed back
    // with both untouched.
    if (answer == screen_3d_view || answer == screen_quit) {
        active_screen = int16_t(answer);
        return_screen = active_screen;
        fe_location_kind_set(fe_location_kind());
    }
    return answer;
}

// A list gone: its top row, the picked and the marked row, the players shown
// and the server chosen from it.
void mpb_forget_choice() {
    mpbrowse_first = 0;
    mpbrowse_selected = -1;
    mpbrowse_marked = -1;
    mpbrowse_player_first = 0;
    mpbrowse_player_count = 0;
    // Cleared with the row indexes so that a join cannot store a server picked from an earlier
    // list.
    mpbrowse_host.clear();
    mpbrowse_address.clear();
}

}  // namespace

std::string mpbrowse_clean(const char* text, size_t limit) {
    std::string out;
    if (!text) return out;
    for (const char* p = text; *p && out.size() < limit; ++p) {
        // Made unsigned so that bytes from 128 up count as large values and are kept; as a signed
        // char they would be negative and fail the test for 32.
        const unsigned char c = static_cast<unsigned char>(*p);
        // `limit` counts the bytes kept, not those read: dropped control characters use up none of
        // it.
        if (c >= 32 && c != 127) out += char(c);
    }
    return out;
}

// Each set bit adds one line, so 5 gives "rule.password = 0" and "rule.fleet = 1", and 0 gives an
// empty filter.
std::string mpbrowse_filter_text(int filters) {
    std::string text;
    if (filters & 1) text += "rule.password = 0\n";
    if (filters & 2) text += "rule.dedicated = 1\n";
    if (filters & 4) text += "rule.fleet = 1\n";
    return text;
}

const char* mpbrowse_max_connection_name(int value) {
    static const char* const names[] = {"NO LIMIT", "28.8K", "64K", "128K", "256K", "384K"};
    // Higher bytes are ignored: 258 (0x102) gives 2, "64K". Low bytes from 6 to 255 all read
    // "1.5Mbps".
    const int low = value & 0xff;
    return low <= 5 ? names[low] : "1.5Mbps";
}

const char* mpbrowse_sort_key(int value) {
    switch (value) {
        case 0: return "hostname";
        case 2: return "players";
        case 3: return "ping";
        case 4: return "game";
        case 5: return "map";
        default: return nullptr;
    }
}

std::string mpbrowse_details_line(int server) {
    std::string line = mpb_value(server, "ipaddress");
    if (const char* version = browser_server_value(server, "version"); version && *version)
        line += "   V:" + mpbrowse_clean(version);
    const std::string limit = mpb_value(server, "server_bandwidth_limit");
    line += "  BL:";
    // atoi gives 0 for empty or non-numeric text as well as for "0", so a server that sends no
    // limit also reads "NO LIMIT".
    line += std::atoi(limit.c_str()) == 0 ? "NO LIMIT" : limit;
    line += "  MC:";
    line += mpbrowse_max_connection_name(std::atoi(mpb_value(server, "server_maxconnection").c_str()));
    line += "  ST:" + mpb_value(server, "spawn_time");
    line += "  SD:" + mpb_value(server, "start_delay");
    line += std::atoi(mpb_value(server, "allow_ag").c_str()) != 0 ? "  AG:ON" : "  AG:OFF";
    return line;
}

void mpbrowse_notify_changed() { mpbrowse_changed.store(1); }
void mpbrowse_notify_progress() {}
bool mpbrowse_is_active() { return mpbrowse_active != 0; }

// The change flag and old choices are cleared before mpb_build, because that starts a search;
// clearing the flag afterwards could lose its first notice.
void mpbrowse_setup() {
    browser_reset();
    mpbrowse_changed.store(0);
    mpb_forget_choice();
    mpbrowse_count = 0;
    mpb_build();
}

void mpbrowse_search() {
    mpb_erase_list();
    fe_draw_text("CONTACTING MASTER SERVER: PLEASE WAIT", 220, 240, mpb_grey, 2, 0);
    // The old list's hot spots go at once, so its rows cannot be clicked while the message stands
    // in their place.
    fe_clear_layers(2, true);
    // Waits for earlier browser work to end before a new request. This blocks the screen, and
    // takes at least one half-second sleep even when the browser is already free.
    do {
        browser_pump();
        mpb_sleep(500);
    } while (browser_busy);
    // A new list: the rows and the choice of the last one go with it.
    mpb_forget_choice();
    // The filters go only into the Internet request; a LAN search takes just the port.
    if (mpbrowse_type == 0)
        browser_list_lan(mpbrowse_lan_port);
    else
        browser_list_internet(mpbrowse_filter_text(mpbrowse_filters).c_str());
}

void mpbrowse_draw_options() {
    for (const mpb_option& o : mpb_types) mpb_option_box(o, mpbrowse_type == o.value);
    for (const mpb_option& o : mpb_speeds) mpb_option_box(o, mpbrowse_speed == o.value);
    for (const mpb_option& o : mpb_filter_spots) mpb_option_box(o, (mpbrowse_filters & o.value) != 0);
}

void mpbrowse_refresh() {
    // A search that ends with no servers may bring no notice, so an idle, empty browser is treated
    // as changed. That replaces the waiting message with the one for an empty list.
    if (platform::equal_nocase(browser_status.c_str(), "idle") && browser_count == 0) mpbrowse_changed.store(1);
    // exchange reads and clears the flag in one step, so a notice arriving during the redraw stays
    // set for the next pass. Several notices before one pass cost a single redraw.
    if (mpbrowse_changed.exchange(0) != 0) mpbrowse_update_count();
}

void mpbrowse_update_count() {
    // The count is held in 16 bits, so it is capped before the narrowing.
    const int count = std::clamp(browser_count, 0, int(INT16_MAX));
    mpbrowse_count = int16_t(count);
    // The first row shown stays on the page grid and inside the list: a
    // shorter list shows its last page.
    int first = mpbrowse_first;
    // With 10 servers left and the first row at 16, (10 - 1) / 8 * 8 gives 8, the start of the
    // last page. An empty list gives 0.
    if (first >= count) first = count > 0 ? (count - 1) / mpbrowse_rows * mpbrowse_rows : 0;
    mpbrowse_first = int16_t(std::max(0, first / mpbrowse_rows * mpbrowse_rows));
    if (mpbrowse_selected >= count) mpbrowse_selected = -1;
    if (mpbrowse_marked >= count) mpbrowse_marked = -1;
    mpbrowse_draw_list();
}

// Rebuilds the hot spots of layer 2 along with the picture, since their values and places depend
// on the page. The options and main buttons are on layer 1 and stay.
void mpbrowse_draw_list() {
    mpb_erase_list();
    fe_clear_layers(2, true);
    if (mpbrowse_count <= 0) {
        fe_draw_text("NO SERVERS DETECTED. TRY REFRESH", 220, 240, mpb_grey, 2, 0);
        return;
    }
    for (const mpb_sort_spot& s : mpb_sort_spots) fe_area_button(70, s.left, 86, s.right, 2, s.value, mpbrowse_sort_clicked);
    if (mpbrowse_first > 0)
        fe_bitmap_button(&fe_arrows[0][1], 190, 422, 2, -1, mpbrowse_page_clicked);
    else
        fe_arrows[0][0].blit(190, 422, false);
    const int shown = std::min(mpbrowse_rows, mpbrowse_count - mpbrowse_first);
    const int h = mpb_text_height();
    for (int i = 0; i < shown; ++i) {
        const int y = mpb_list_top + mpb_row_step * i;
        // The spot's value is the index in the whole list, not the row on the page, so the
        // callback needs no page arithmetic.
        fe_hotspot* spot = fe_hotspot_push(2, y - 1, 10, y + h - 1, 430, mpbrowse_first + i, nullptr, mpbrowse_row_clicked);
        // The row follows the mouse; a click selects it.
        if (spot) spot->flags |= fe_spot_hover_callback;
        mpbrowse_draw_row(mpbrowse_first + i, mpbrowse_first + i == mpbrowse_marked);
    }
    if (mpbrowse_first + mpbrowse_rows < mpbrowse_count)
        fe_bitmap_button(&fe_arrows[1][1], 210, 422, 2, 1, mpbrowse_page_clicked);
    else
        fe_arrows[1][0].blit(210, 422, false);
    fe_bitmap_button(&fe_arrows[0][1], 363, 422, 2, -1, mpbrowse_players_clicked);
    fe_bitmap_button(&fe_arrows[1][1], 383, 422, 2, 1, mpbrowse_players_clicked);
}

void mpbrowse_draw_row(int server, bool highlighted) {
    // Callers pass old highlighted or selected servers that may be on another page; without this
    // test they would be drawn outside the list. On the page starting at 8, server 10 is drawn at
    // 2 * 17 + 100 = 134.
    if (server < mpbrowse_first || server >= mpbrowse_first + mpbrowse_rows || server >= mpbrowse_count) return;
    const int y = (server - mpbrowse_first) * mpb_row_step + mpb_list_top;
    const uint32_t colour = server == mpbrowse_selected ? mpb_white : mpb_yellow;
    fe_set_text_background(mpb_black);
    // The bar takes the colour the text would have had and the text turns black, so a selected row
    // still differs from a merely highlighted one: white against yellow.
    mpb_fill(58, y - 1, 420, y + mpb_text_height() - 1, highlighted ? colour : 0u);
    mpb_draw_columns(server, y, highlighted ? mpb_black : colour);
    fe_set_text_background(0);
}

void mpbrowse_draw_details() {
    const int h = mpb_text_height();
    mpb_fill(20, 430, 440, 448, 0);
    mpb_fill(40, mpb_player_top, 400, 254 + mpbrowse_player_rows * h, 0);
    // The old text has been wiped by now, so with no highlighted row or no valid selection the
    // panel is simply left empty.
    if (mpbrowse_marked == -1 || mpbrowse_selected < 0 || mpbrowse_selected >= mpbrowse_count) return;
    const int server = mpbrowse_selected;
    mpbrowse_host = mpb_value(server, "hostname");
    fe_draw_text(mpbrowse_details_line(server).c_str(), 20, 430, mpb_yellow, 0, 0);
    mpbrowse_address = mpbrowse_clean(browser_server_value(server, "address"), 255);
    int n = 0;
    // Walks all the players, even those outside the visible nine, because the total sets the
    // scroll limit. With the first shown at 3, player 5 lands on row 2, at y 246 + 34 = 280.
    for (bool more = browser_first_player(server); more; more = browser_next_player(), ++n) {
        const int row = n - mpbrowse_player_first;
        if (row < 0 || row >= mpbrowse_player_rows) continue;
        const int y = mpb_player_top + mpb_row_step * row;
        fe_draw_text(mpbrowse_clean(browser_player_value("name")).c_str(), 40, y, mpb_yellow, 0, 0);
        fe_draw_text(mpbrowse_clean(browser_player_value("skin")).c_str(), 320, y, mpb_yellow, 0, 0);
    }
    mpbrowse_player_count = n;
}

int mpbrowse_type_clicked(fe_hotspot* spot) {
    mpbrowse_type = spot->value;
    // Moves the mark only; the list on show stays until the next search.
    mpbrowse_draw_options();
    return 0;
}

int mpbrowse_speed_clicked(fe_hotspot* spot) {
    mpbrowse_speed = spot->value;
    mpbrowse_draw_options();
    return 0;
}

int mpbrowse_filter_clicked(fe_hotspot* spot) {
    // Toggles one bit and leaves the others: filters 5 with spot value 4 become 1, and a second
    // click makes them 5 again.
    mpbrowse_filters ^= spot->value;
    mpbrowse_draw_options();
    return 0;
}

int mpbrowse_row_clicked(fe_hotspot* spot) {
    const int server = spot->value;
    if (server < 0 || server >= mpbrowse_count) return 0;
    // Runs on hover as well as on click, so the sound and the two row redraws happen only when the
    // highlight moves to another row.
    if (server != mpbrowse_marked) {
        sound_play("fe03.wav", nullptr, nullptr, 0.0f, 0.8f, 0);
        const int old = mpbrowse_marked;
        mpbrowse_marked = server;
        if (old >= 0) mpbrowse_draw_row(old, false);
        mpbrowse_draw_row(server, true);
    }
    // Without the left button this was a hover, which must not change the selection or the
    // details.
    if (fe_mouse_button() & 1) {
        const int old = mpbrowse_selected;
        mpbrowse_selected = int16_t(server);
        // The old selection is redrawn after the variable has changed, as mpbrowse_draw_row takes
        // its colour from mpbrowse_selected.
        if (old >= 0 && old != server) mpbrowse_draw_row(old, false);
        mpbrowse_draw_row(server, true);
        mpbrowse_player_first = 0;
        mpbrowse_draw_details();
    }
    return 0;
}

int mpbrowse_sort_clicked(fe_hotspot* spot) {
    const char* key = mpbrowse_sort_key(spot->value);
    if (!key) return 0;
    browser_sort(key);
    mpbrowse_selected = 0;
    mpbrowse_first = 0;
    mpbrowse_draw_list();
    return 0;
}

int mpbrowse_page_clicked(fe_hotspot* spot) {
    const int16_t before = mpbrowse_first;
    if (spot->value < 0) {
        // Paging up from the second page or less goes straight to 0, so the first row cannot turn
        // negative.
        if (mpbrowse_first > 0) mpbrowse_first = mpbrowse_first < 9 ? 0 : int16_t(mpbrowse_first - mpbrowse_rows);
    } else if (spot->value > 0) {
        if (mpbrowse_first + mpbrowse_rows < mpbrowse_count) mpbrowse_first = int16_t(mpbrowse_first + mpbrowse_rows);
    }
    // The highlight belongs to a row of the page being left. The selection is kept, and its row
    // shows white again when its page returns.
    mpbrowse_marked = -1;
    mpbrowse_player_first = 0;
    mpbrowse_player_count = 0;
    if (mpbrowse_first != before) mpbrowse_draw_list();
    return 0;
}

int mpbrowse_players_clicked(fe_hotspot* spot) {
    if (spot->value < 0) {
        if (mpbrowse_player_first > 0) --mpbrowse_player_first;
    } else if (spot->value > 0) {
        // Moves one player at a time and stops with the last one on the bottom row: 12 players
        // allow a first of at most 3, and nine or fewer never scroll.
        if (mpbrowse_player_first < mpbrowse_player_count - mpbrowse_player_rows) ++mpbrowse_player_first;
    }
    mpbrowse_draw_details();
    return 0;
}

void mpbrowse_finish() {
    fe_clear_layers(1, true);
    browser_pump();
    // The caller must set active_screen first, as it alone tells a join from going back; going
    // back stores nothing.
    if (active_screen != screen_3d_view) return;
    config.setMpConnectSpeed(mpbrowse_speed);
    config.setMpMultiPlayType(mpbrowse_type);
    // An empty host or address leaves the last stored one in place, so joining without a selection
    // does not erase it.
    if (!mpbrowse_host.empty()) config.setMpLastServerName(mpbrowse_host.c_str());
    if (!mpbrowse_address.empty()) config.setMpLastServerAddress(mpbrowse_address.c_str());
    config.save();
}

int mpbrowse_screen() {
    if (fe_stand_in_player || !gfx || console_mode) return mpb_unattended();
    mpbrowse_active = 1;
    fe_font_select(nullptr);
    mpbrowse_setup();
    const int lock = fe_set_menu_lock(1);
    for (int i = 0; i < 3; ++i) mpbrowse_icons[i].load(nullptr, mpb_icon_files[i]);
    // If mpb_idle is already installed it must not become its own outer callback, or it would call
    // itself without end.
    mpb_outer_idle = fe_idle_callback == mpb_idle ? nullptr : fe_idle_callback;
    int answer = 0;
    do {
        fe_idle_callback = mpb_idle;
        fe_refresh_callback = mpbrowse_refresh;
        answer = fe_run();
        // Both hooks are taken out before the answer is handled, so the profile form starts with
        // the outer idle callback and no list refresh. The top of the loop installs them again.
        fe_refresh_callback = nullptr;
        fe_idle_callback = mpb_outer_idle;
        if (answer == mpbrowse_refresh_button) {
            mpbrowse_search();
        } else if (answer == mpbrowse_join) {
            roster_mp_form_flag = 1;
            const int form = roster_mp_profile_form();
            roster_mp_form_flag = 0;
            if (form <= 0) {
                // Cancelled: the player stays, and the screen is built anew
                // with a new search.
                answer = mpbrowse_refresh_button;
                mpb_build();
            }
        }
    } while (answer != mpbrowse_join && answer != mpbrowse_back);
    // Set before mpbrowse_finish, which decides by it whether to save.
    active_screen = answer == mpbrowse_back ? screen_quit : screen_3d_view;
    mpbrowse_finish();
    fe_set_menu_lock(lock);
    for (fe_bitmap& icon : mpbrowse_icons) icon.release();
    mpbrowse_active = 0;
    return_screen = active_screen;
    fe_location_kind_set(fe_location_kind());
    return active_screen;
}

void mpbrowse_reset() {
    mpbrowse_active = 0;
    mpbrowse_changed.store(0);
    mpbrowse_type = mpbrowse_speed = mpbrowse_filters = 0;
    mpbrowse_count = 0;
    mpb_forget_choice();
    for (fe_bitmap& icon : mpbrowse_icons) icon.release();
    mpb_outer_idle = nullptr;
}

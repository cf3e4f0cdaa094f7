// The personnel scanner (see perscan.h).
#include "command/perscan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "command/cockpit_standins.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"

// Lays out the personnel list in framed sections that flow from column to column, and lets the
// mouse resize, scroll and pick from it. perscan_open takes the crew counts and asks for a
// measuring pass; the next perscan_draw runs the layout once without drawing, to learn how many
// lines the sections have, and again to draw them. Later draws handle the mouse first, against the
// rectangles the previous layout left, then lay out anew. The layout functions share one writing
// position in perscan_state, so they work only in the order that layout calls them.
perscan_section perscan_sections[perscan_section_count];
perscan_state_record perscan_state;
int perscan_shown = 0;

namespace {

constexpr uint32_t orange = 0xFFFFC000u;
constexpr uint32_t grey = 0x00808080u;
constexpr uint32_t white = 0x00FFFFFFu;
// An index for the palette text calls and the markers, not a packed colour like the three above.
constexpr int title_colour = 90;

struct section_row {
    const char* title;
    // The ids are half open: end_id is one past the last person.
    int first_id, end_id;
    bool lists_persons, show_names;
    const char* picture;
};
// The rows stand in display order, which is not id order: medics (57 to 76) come before systems
// engineers (17 to 36). The position of a row must agree with the perscan_ section constants used
// as indexes below.
constexpr section_row section_rows[perscan_section_count] = {
    {"OFFICERS", 0, 9, true, true, nullptr},
    {"PILOTS", 9, 17, true, true, nullptr},
    {"MEDICS", 57, 77, true, false, "medic.bmp"},
    {"SYSTEMS ENGINEERS", 17, 37, true, false, "sengineer.bmp"},
    {"FLIGHT ENGINEERS", 37, 57, true, false, "fengineer.bmp"},
    {"MARINES", 77, 117, true, false, nullptr},
    {"GUESTS", 117, 157, true, true, nullptr},
    {"PRISONERS", 157, 197, true, false, nullptr},
    {"INTRUDERS", 197, 237, true, false, nullptr},
    {"END OF LOG", 0, 0, false, false, nullptr},
};

// Indexed directly by person id, so the nine codes must match the officers' ids 0 to 8.
constexpr const char* station_codes[9] = {"CMDR", "CE", "FO", "CMO", "NO", "CO", "MO", "RE", "TO"};

struct abbreviation {
    const char* from;
    const char* to;
};
constexpr abbreviation abbreviations[] = {
    {"PREP FOR COMBAT", "COMBAT PREP"},        {"READY TO DEPLOY", "DEPLOY READY"},
    {"PERSONNEL QTRS 1", "QUARTERS 1"},        {"PERSONNEL QTRS 2", "QUARTERS 2"},
    {"DETENTION HOLD", "DETENTION"},           {"TROOP DEPLOYMENT BAY", "DEPLOY BAY"},
    {"REPAIRS ON DECK 1", "REPAIRS DECK1"},    {"REPAIRS ON DECK 2", "REPAIRS DECK2"},
    {"REPAIRS ON DECK 3", "REPAIRS DECK3"},    {"REPAIRS ON SUB DECK", "REPAIRS SDECK"},
};

perscan_state_record& st = perscan_state;

// Every line is in the small font, one person line under the other.
constexpr int font = 2;
// In plain pixels, not scaled with the screen. drag_step divides by a literal 9, so the two must
// change together.
constexpr int row_height = 9;

int screen_w() { return scene_screen_width(); }
int screen_h() { return scene_screen_height(); }
// The height of a title line.
int title_height() { return h_units(12); }
// Columns start 320 units apart, which leaves a gap of 4 units between their frames.
int column_width() { return w_units(316); }

// Both edges belong to the rectangle. One with its right edge at -1 and its left at 0 contains no
// point, which layout_pass uses to mark a title as absent.
bool inside(const int32_t r[4], int px, int py) { return px >= r[0] && px <= r[2] && py >= r[1] && py <= r[3]; }

void frame_rect(int x0, int y0, int x1, int y1) {
    g2d_poly p;
    p.setColour(orange);
    p.hline(x0, x1, y0);
    p.hline(x0, x1, y1);
    p.line(x0, y0, x0, y1);
    p.line(x1, y0, x1, y1);
}

void text(const char* s, int x, int y, int flags, uint32_t colour) {
    g2d_text(s, x, y, flags, font, colour, 0, true, false);
}

void text_pal(const char* s, int x, int y, int flags, int colour, bool clip = false) {
    g2d_text_pal(s, x, y, flags, font, uint32_t(colour), clip);
}

// Closes the open frame with its bottom edge just above y; the rectangle
// becomes the current section's next strip (a section keeps two: a third
// column of one section has no strip).
void close_frame(int y) {
    // A column break may already have closed the frame, so a second call must do nothing.
    if (!st.frame_open) return;
    st.frame_open = false;
    const int x1 = st.x + column_width(), y1 = y - 1;
    if (!st.measuring) {
        // The title's own frame already drew the top and the sides beside
        // it: the lines add up, so they are not drawn twice.
        const int below_title = st.frame_y + title_height() + 1;
        g2d_poly p;
        p.setColour(orange);
        p.hline(st.frame_x, x1, y1);
        if (below_title < y1) {
            p.line(st.frame_x, below_title, st.frame_x, y1);
            p.line(x1, below_title, x1, y1);
        }
    }
    if (st.current < 0) return;
    perscan_section& s = perscan_sections[st.current];
    // The strips are recorded in the measuring pass too; layout_pass sets the count back to 0
    // before the next one.
    if (s.strip_count >= 2) return;
    int32_t* r = s.strip[s.strip_count++];
    r[0] = st.frame_x, r[1] = st.frame_y, r[2] = x1, r[3] = y1;
}

void section_title(int index, bool repeated);

void new_column(bool more_follow) {
    ++st.columns;
    // Must come before st.x moves on, because close_frame takes the right edge from it. The fixed
    // bottom keeps the frame clear of the exit box on the last line of the screen.
    close_frame(screen_h() - title_height() - 3);
    st.y = 4;
    st.x += w_units(320);
    // This calls section_title, which can itself call new_column; that inner call passes false, so
    // the two do not chase each other.
    if (more_follow && st.current >= 0) section_title(st.current, true);
}

void move_down(int d, bool more_follow) {
    st.y += d;
    // Breaks the column when one more step of the same size would not fit. With a screen 480 high
    // and a title of 12 the limit is 464: at y 455 a further 9 reaches it, so the next line starts
    // in a new column.
    if (st.y + d >= screen_h() - title_height() - 4) new_column(more_follow);
}

// The value columns' left edges: LF, FF, AI, HF, location, assignment.
int value_column(int i) { return st.x + w_units(70 + 16 * std::min(i, 4) + (i > 4 ? 120 : 0)); }

void section_title(int index, bool repeated) {
    perscan_section& s = perscan_sections[index];
    const int T = title_height(), H = screen_h();
    const bool end_of_log = index == perscan_end_of_log;
    // A title moves to the next column unless it fits together with at least one line, so it is
    // not left alone at the bottom. The end of the log has no lines and needs less room.
    if (st.y + T + 4 + (end_of_log ? 0 : row_height) >= H - T - 2) new_column(false);
    // st.columns counts the breaks, so the flag is set from the third column on.
    if (st.columns >= 2) st.more_than_one_column = true;
    st.frame_open = true;
    st.frame_x = st.x;
    st.frame_y = st.y;
    // A repeated title overwrites the rectangle, so the mouse finds the title in the section's
    // last column.
    s.title_rect[0] = st.x, s.title_rect[1] = st.y, s.title_rect[2] = st.x + column_width(), s.title_rect[3] = st.y + T;
    if (!st.measuring) {
        frame_rect(s.title_rect[0], s.title_rect[1], s.title_rect[2], s.title_rect[3]);
        // Markers appear when some lines are hidden. With 40 persons, 10 rows and first_row 30 the
        // end is in view, so there is an up marker and no down marker.
        if (s.rows < s.count) {
            const int mx = s.title_rect[2] - 6, size = w_units(4);
            if (s.first_row > 0) g2d_marker_up(mx, s.title_rect[1] + 1, s.title_rect[0], s.title_rect[2], title_colour, size);
            if (s.first_row + s.rows < s.count)
                g2d_marker_down(mx, s.title_rect[3] - 2, s.title_rect[0], s.title_rect[2], title_colour, size);
        }
        char line[96];
        if (end_of_log) std::snprintf(line, sizeof line, "%s", s.title);
        else std::snprintf(line, sizeof line, repeated ? "%s (%d) (MORE)" : "%s (%d)", s.title, int(s.count));
        const int cy = st.y + T / 2;
        // The title line's texts stay in their column like the lines below.
        g2d_set_clip(st.x, 0, st.x + column_width(), H - 1);
        text_pal(line, st.x + w_units(4), cy, 1, title_colour, true);
        if (st.column_titles) {
            const char* heads[6] = {"LF", "FF", "AI", "HF", msgtree_lookup("PERSCAN_CREW_LOCATION"),
                                    msgtree_lookup("PERSCAN_CREW_ASSIGNMENT")};
            for (int i = 0; i < 6; ++i) text_pal(heads[i], value_column(i) + 2, cy, 1, title_colour, true);
        }
        g2d_set_clip(0, 0, screen_w() - 1, H - 1);
    }
    // Cleared after the first title of a pass, so the headings stand once at the top of the list
    // and not in each section.
    st.column_titles = false;
    st.y += T;
}

// Person `id` has a line in section `index`: the living, and the dead of
// the crew kinds that are listed greyed.
bool has_line(int id, int index) {
    const PERSON_CLASS* p = gamer ? gamer->person(id) : nullptr;
    return p && (p->is_alive() || (index >= perscan_medics && index <= perscan_marines));
}

// One person's line; false when the person has none.
bool person_line(int id, int index, int row) {
    if (!has_line(id, index)) return false;
    // Measuring needs just the answer whether there is a line, so it leaves before anything is
    // drawn.
    if (st.measuring) return true;
    const PERSON_CLASS* p = gamer->person(id);
    const bool alive = p->is_alive();

    const perscan_section& s = perscan_sections[index];
    const bool greyed = !alive;
    std::string location, assignment;
    bool off_duty = false;
    if (alive) {
        // Without a location the text stays empty.
        if (const LOCATION* where = p->get_location()) location = where->name();
        if (p->duty == duty_code::none) {
            assignment = "OFF DUTY";
            off_duty = true;
        } else {
            assignment = perscan_assignment_text(gamer->person_status_text(id), screen_w());
        }
    } else if (p->health == 0) {
        location = assignment = "DEAD";
    }

    const int x = st.x, y = st.y;
    g2d_set_clip(x, 0, x + column_width(), screen_h() - 1);
    // The name column, its right edge at the value columns.
    const int name_x = value_column(0);
    const bool officer = id >= 0 && id <= 8;
    // A hovered section has show_names off, so the name appears for the selected person alone and
    // the others fall back to a code or a number. A selected_id of 0 means no selection except
    // among the officers, since id 0 occurs in no other section.
    if (s.show_names || id == s.selected_id) {
        if (officer) text_pal(station_codes[id], name_x, y, 4, 15, true);
        else text_pal(gamer->person_name(id), name_x, y, 4, 15, true);
    } else if (index == perscan_officers) {
        if (officer) text_pal(station_codes[id], name_x, y, 4, 7, true);
    } else if (index != perscan_prisoners && index != perscan_intruders) {
        char number[16];
        // The row is the id's offset in its section, not the line on the screen, so a number stays
        // with its person while the list scrolls: marine 80 is 80 - 77 = 3 and shows 4.
        std::snprintf(number, sizeof number, "%d", row + 1);
        text_pal(number, name_x, y, 4, 15, true);
    }
    const int values[4] = {p->health, p->fatigue, p->skill, p->hunger_minutes};
    // Skill and hunger share one colour call, so the third and fourth values of a line look alike.
    const uint32_t colours[4] = {p->health_colour(), p->fatigue_colour(), p->status_colour(), p->status_colour()};
    for (int i = 0; i < 4; ++i) {
        char value[16];
        if (greyed) std::snprintf(value, sizeof value, "-----");
        else std::snprintf(value, sizeof value, "%03d", values[i]);
        text(value, value_column(i) + 2, y, 0, greyed ? grey : colours[i] & 0xFFFFFF);
    }
    text(location.c_str(), value_column(4) + 2, y, 0, greyed ? grey : white);
    text(assignment.c_str(), value_column(5) + 2, y, 0, greyed || off_duty ? grey : p->duty_colour() & 0xFFFFFF);
    // The clip is opened to the whole screen again, or later drawing would be cut to this column.
    g2d_set_clip(0, 0, screen_w() - 1, screen_h() - 1);
    return true;
}

// Resets what belongs to one pass. The origin, the measuring flag and the mouse state have to
// outlive it.
void layout_reset() {
    st.column_titles = true;
    st.current = -1;
    st.frame_open = false;
    st.columns = 0;
    st.more_than_one_column = false;
}

void layout() {
    st.x = st.origin_x;
    st.y = st.origin_y;
    for (int index = 0; index < perscan_section_count; ++index) {
        perscan_section& s = perscan_sections[index];
        // An empty section takes no space, not even a title; the end of the log is shown
        // regardless.
        if (index != perscan_end_of_log && s.count <= 0) continue;
        st.current = index;
        section_title(index, false);
        if (st.measuring) s.first_row = 0;
        if (s.lists_persons) {
            int lines = 0;
            // first_row is an offset in ids. Persons without a line are passed over and do not use
            // up one of the section's rows.
            for (int id = s.first_id + s.first_row; id < s.end_id; ++id) {
                if (!st.measuring && lines >= s.rows) break;
                if (!person_line(id, index, id - s.first_id)) continue;
                ++lines;
                // strip_count is the index of the strip now being filled, so the line must be
                // counted before move_down can close it. If 20 of 30 marines fit in the first
                // column, the counts become 20 and 10.
                if (s.strip_count < 2) ++st.strip_lines[index][s.strip_count];
                // A further line follows (a column break repeats the title
                // only then).
                bool more = st.measuring || lines < s.rows;
                if (more) {
                    int next = id + 1;
                    while (next < s.end_id && !has_line(next, index)) ++next;
                    more = next < s.end_id;
                }
                move_down(row_height, more);
            }
            // The measured number of lines becomes the number shown until the player drags a
            // title.
            if (st.measuring) s.rows = lines;
        }
        if (index != perscan_end_of_log) {
            // The small gap may itself break the column. The frame is then already closed and the
            // next call does nothing.
            move_down(4, false);
            close_frame(st.y);
        }
    }
}

// Runs after the layout, when the strips are final. Each strip gets its own square picture centred
// in a band 60 units wide: with a band of 60 pixels and a strip 40 high the side is 40 and the
// picture starts 10 pixels in.
void pictures() {
    for (const perscan_section& s : perscan_sections) {
        if (s.count <= 0 || !s.lists_persons || !s.picture || s.strip_count < 1) continue;
        bitmap* b = bitmap_load(s.picture, 2, 8888, 1);
        if (!b) continue;
        for (int i = 0; i < s.strip_count; ++i) {
            const int32_t* r = s.strip[i];
            const int height = r[3] - r[1], band = w_units(60);
            const int side = std::min(band, height);
            if (side <= 16) continue;
            const int left = r[0] + (band - side) / 2, top = r[1] + (height - side) / 2;
            g2d_draw_bitmap(top, top + side, left, left + side, b, 1, 0xFFFFFFFFu);
        }
    }
}

// The row-th person (from 0) of ids first..end-1 who is alive, somewhere
// and doing something; 0 with none (`found` false).
int nth_on_duty(int first, int end, int row, bool& found) {
    // The flag is needed because id 0 is a person too and cannot stand for none.
    found = false;
    if (!gamer || row < 0) return 0;
    for (int id = first; id < end; ++id) {
        const PERSON_CLASS* p = gamer->person(id);
        if (!p || !p->is_alive() || !p->get_location()) continue;
        const char* status = gamer->person_status_text(id);
        if (!status || !status[0]) continue;
        // The countdown moves just for persons who passed the tests above, so row 2 is the third
        // one on duty, whatever ids lie between.
        if (row-- == 0) {
            found = true;
            return id;
        }
    }
    return 0;
}

// Lasts until mouse() next runs with no button down, which restores the section before it looks
// for a new pick. While a button is held the pick stays.
void select(int index, int id) {
    perscan_section& s = perscan_sections[index];
    s.selected_id = id;
    s.picture = person_portrait(id);
    s.show_names = false;
}

// Hovering over a strip picks the person of the line under the pointer:
// a marine by row, an officer or a pilot among those on duty. Rows count
// from below the strip's title line (a strip's frame begins with it).
void hover_pick(int px, int py) {
    const int T = title_height();
    // The row under the pointer in the section's strips, or -1.
    auto row_at = [&](int index, int strips) {
        const perscan_section& s = perscan_sections[index];
        // Lines scrolled off the top count as rows before the first strip, so a row refers to the
        // whole section.
        int before = s.first_row;
        for (int i = 0; i < std::min({int(s.strip_count), strips, 2}); ++i) {
            const int32_t* r = s.strip[i];
            const int lines = st.strip_lines[index][i];
            if (inside(r, px, py)) {
                // Over the title, or in a strip without lines, the result is -1: the pointer is on
                // the section, but on nobody.
                if (py < r[1] + T || lines <= 0) return -1;
                // With a strip top of 100, a title of 12 and the pointer at 135 this is 23 / 9 =
                // 2, the third line. The upper bound keeps the space below the last line on that
                // line.
                return before + std::min((py - r[1] - T) / row_height, lines - 1);
            }
            before += lines;
        }
        return -2;  // not over the section
    };
    perscan_section& m = perscan_sections[perscan_marines];
    if (const int row = row_at(perscan_marines, 2); row != -2) {
        const int id = m.first_id + row;
        if (row >= 0 && id < m.end_id && gamer && gamer->person(id)) select(perscan_marines, id);
        // Returns even without a pick, because a pointer over the marines cannot also be over the
        // sections below.
        return;
    }
    for (int index : {perscan_officers, perscan_pilots}) {
        const perscan_section& s = perscan_sections[index];
        const int row = row_at(index, 1);
        if (row == -2) continue;
        bool found = false;
        const int id = nth_on_duty(s.first_id, s.end_id, row, found);
        if (found) select(index, id);
        return;
    }
}

void drag_step(int py) {
    if (st.grabbed_title >= 0) {
        int above = st.grabbed_title - 1;
        while (above >= 0 && perscan_sections[above].count <= 0) --above;
        // The first visible title has no section above it to resize.
        if (above < 0) return;
        perscan_section& s = perscan_sections[above];
        if (!st.base_set) {
            // The number of hidden lines is taken once per drag. Each later step works from it and
            // from the press position, so rounding does not add up and dragging back restores the
            // size.
            st.drag_base = s.count - s.rows;
            st.base_set = true;
        }
        // Moving a title up shrinks the section above it. With 40 persons, 25 rows and a move of
        // 45 pixels up, the base is 15 and the result 40 - 15 - 5 = 20.
        s.rows = std::max(0, s.count - st.drag_base - (st.drag_y - py) / 9);
        // When more rows are asked for than remain below first_row, each turn scrolls back one
        // line and gives up one row until they fit. With 40 persons, first_row 10 and 33 rows it
        // ends at first_row 8 and 31 rows.
        while (s.count - s.first_row < s.rows && s.first_row > 0) {
            --s.first_row;
            --s.rows;
        }
        s.rows = std::min(s.rows, s.count);
    } else if (st.grabbed_strip >= 0) {
        perscan_section& s = perscan_sections[st.grabbed_strip];
        if (!st.base_set) {
            st.drag_base = s.first_row;
            st.base_set = true;
        }
        // Dragging a strip scrolls it: from first_row 5, a move of 27 pixels up gives 8. The inner
        // max keeps the upper bound from falling below 0, which std::clamp requires.
        s.first_row = std::clamp((st.drag_y - py) / 9 + st.drag_base, 0, std::max(0, s.count - s.rows));
    }
}

void mouse() {
    const int px = scene_mouse_x(), py = scene_mouse_y(), buttons = scene_mouse_buttons();
    const int T = title_height(), H = screen_h();
    if (buttons == 0) {
        // The exit works on release: the press sets this state, and letting go anywhere closes the
        // display.
        if (st.mouse_state == perscan_mouse_exit) {
            perscan_shown = 0;
            st.mouse_state = perscan_mouse_idle;
        } else {
            // Hover marks are rebuilt from nothing on each call without a button, so they vanish
            // as soon as the pointer leaves.
            for (int index : {perscan_officers, perscan_pilots, perscan_marines}) {
                perscan_section& s = perscan_sections[index];
                s.show_names = index != perscan_marines;
                s.picture = nullptr;
                s.selected_id = 0;
            }
            hover_pick(px, py);
        }
    }
    switch (st.mouse_state) {
        case perscan_mouse_idle:
            if (!(buttons & 1)) break;
            if (px >= 0 && px <= w_units(61) && py >= H - T - 1 && py <= H - 1) {
                st.mouse_state = perscan_mouse_exit;
                break;
            }
            st.mouse_state = perscan_mouse_dragging;
            st.drag_x = px;
            st.drag_y = py;
            st.base_set = false;
            st.moved = false;
            // Titles are searched before strips because a strip's rectangle includes its title. A
            // press on a title therefore resizes, and one on the lines below scrolls.
            st.grabbed_title = st.grabbed_strip = -1;
            for (int index = 0; index < perscan_section_count && st.grabbed_title < 0; ++index)
                if (inside(perscan_sections[index].title_rect, px, py)) st.grabbed_title = index;
            for (int index = 0; index < perscan_section_count && st.grabbed_title < 0 && st.grabbed_strip < 0; ++index) {
                const perscan_section& s = perscan_sections[index];
                for (int i = 0; i < std::min(int(s.strip_count), 2); ++i)
                    if (inside(s.strip[i], px, py)) st.grabbed_strip = index;
            }
            break;
        case perscan_mouse_dragging:
            if (!(buttons & 1)) {
                st.mouse_state = perscan_mouse_released;
                break;
            }
            // Stays set once the pointer has moved, so returning to the press position is still
            // handled as a drag and undoes it.
            if (px != st.drag_x || py != st.drag_y) st.moved = true;
            if (st.moved) drag_step(py);
            break;
        case perscan_mouse_released:
            st.drag_x = px;
            st.drag_y = py;
            st.mouse_state = perscan_mouse_idle;
            break;
        default: break;
    }
}

// A framed box with a text centred in it.
void text_box(int x0, int y0, int x1, int y1, const char* key) {
    frame_rect(x0, y0, x1, y1);
    text_pal(msgtree_lookup(key), (x0 + x1) / 2, (y0 + y1) / 2, 9, title_colour);
}

void layout_pass() {
    // Everything the layout adds to must be emptied first, since it counts strips and lines
    // upwards.
    layout_reset();
    // A section the layout skips keeps no frame a press could find.
    for (perscan_section& s : perscan_sections) {
        s.strip_count = 0;
        s.title_rect[0] = s.title_rect[1] = 0;
        s.title_rect[2] = s.title_rect[3] = -1;
    }
    for (auto& lines : st.strip_lines) lines[0] = lines[1] = 0;
    g2d_set_clip(0, 0, screen_w() - 1, screen_h() - 1);
    layout();
    if (!st.measuring) pictures();
}

}  // namespace

std::string perscan_assignment_text(const char* status, int screen_width) {
    if (!status) return {};
    // A phrase must match as a whole, ignoring case, and is then replaced whatever the screen
    // width.
    for (const abbreviation& a : abbreviations)
        if (platform::equal_nocase(status, a.from)) return a.to;
    std::string out = status;
    // The search starts at the second character, so a text that begins with the word is kept
    // whole.
    const size_t at = out.size() > 1 ? out.find("CORRIDOR", 1) : std::string::npos;
    if (at != std::string::npos && screen_width < 1024) {
        // The word and all that follows it are cut. DECK 2 CORRIDOR becomes DECK 2 CRDR on a
        // screen 800 wide, loses the word at 640 and is unchanged from 1024 on.
        out.resize(at);
        if (screen_width >= 800) out += "CRDR";
    }
    return out;
}

void perscan_init_sections() {
    for (int i = 0; i < perscan_section_count; ++i) {
        const section_row& row = section_rows[i];
        perscan_section& s = perscan_sections[i];
        s = {};
        s.title = row.title;
        s.first_id = row.first_id;
        s.end_id = row.end_id;
        s.lists_persons = row.lists_persons;
        s.show_names = row.show_names;
        s.picture = row.picture;
    }
    // Wipes the origin, the mouse state and the opened flag as well, so perscan_open has to call
    // this before it sets them.
    perscan_state = {};
}

void perscan_open() {
    if (!perscan_sections[0].title) perscan_init_sections();
    st.opened = true;
    st.mouse_state = perscan_mouse_idle;
    // Makes the next draw measure again, which also takes the sections back to their first row and
    // full length.
    st.measuring = true;
    st.origin_x = st.origin_y = 4;
    const AssetClass* asset = gamer ? player_asset_class() : nullptr;
    auto crew = [&](int kind) {
        const crew_quota* q = asset ? asset->slot(kind) : nullptr;
        // A missing asset or quota, or a negative count, gives 0, and the section is then left
        // out.
        return q ? std::max(0, int(q->count)) : 0;
    };
    // Asset crew kinds by section: officers (with the commander), pilots,
    // medics, systems engineers, flight engineers, marines.
    constexpr int kinds[perscan_marines + 1] = {0, 1, 4, 2, 3, 5};
    // Guests, prisoners and intruders are counted among the living at each
    // draw.
    for (int i = 0; i <= perscan_marines; ++i) perscan_sections[i].count = crew(kinds[i]) + (i == perscan_officers ? 1 : 0);
    for (int i = perscan_pilots; i <= perscan_marines; ++i) {
        perscan_section& s = perscan_sections[i];
        // Starts from the table's end and not from the current one, so a larger crew can widen the
        // range again on a later opening. With 8 medics the ids run from 57 to 64.
        s.end_id = std::min(section_rows[i].end_id, s.first_id + s.count);
    }
}

// The exit box clears perscan_shown and leaves this flag alone.
bool perscan_active() { return st.opened; }

void perscan_draw() {
    cockpit_call_record("perscan_draw");
    if (!perscan_sections[0].title) perscan_init_sections();
    // 1. Visitors come and go: their sections count the living.
    for (int index : {perscan_guests, perscan_prisoners, perscan_intruders}) {
        perscan_section& s = perscan_sections[index];
        int alive = 0;
        for (int id = s.first_id; id < s.end_id; ++id)
            if (const PERSON_CLASS* p = gamer ? gamer->person(id) : nullptr; p && p->is_alive()) ++alive;
        s.count = alive;
    }
    // 2.-3.
    if (!st.measuring) mouse();
    // 4.-7.
    layout_pass();
    if (st.measuring) {
        // A list that fits in one column is centred, while a longer one keeps its start at the top
        // left. With a screen 480 high, a title of 12 and y at 204, used is 210 and the new top is
        // (466 - 210) / 2 = 128.
        if (st.columns == 0) {
            const int T = title_height();
            const int used = 9 + 1 + st.y - st.origin_y;
            st.origin_x = w_units(160);
            st.origin_y = ((screen_h() - T - 2) - used) / 2;
        }
        // Must be off before the second pass, which draws the list in this same call with the
        // measured rows and the new origin.
        st.measuring = false;
        layout_pass();
    }
    // 8.-9.
    const int T = title_height(), W = screen_w(), H = screen_h();
    if (st.more_than_one_column) text_box(W / 2, H - T - 1, W - 1, H - 1, "PERSCAN_HEADING");
    text_box(4, H - T - 1, w_units(61), H - 1, "PERSCAN_EXIT");
}

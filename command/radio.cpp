/*
 * Takes radio messages from the game, queues them by speaker and steps the head of a queue frame
 * by frame. radio_message_post drops, logs or queues a message; the two chatter functions choose a
 * speaker and a wording and post through it. radio_messages_draw is the clock as well as the
 * painter: it hands the channels to radio_channel_update, which counts phase and display time and
 * retires the message. A prompt sets radio_prompt there and holds its queue until
 * radio_message_end or radio_message_release is called. The queues own their messages, and
 * retiring or freeing deletes them.
 */
#include "command/radio.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "command/chat_log.h"
#include "command/cockpit_standins.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "hud/hud.h"
#include "player/player.h"
#include "render/render.h"
#include "scene/scene.h"
#include "world/world.h"

std::array<radio_message*, radio_channel_count> radio_queues{};
// Equal to the queue's head, or null when the queue is empty; enqueuing, retiring and freeing keep
// the two arrays in step.
std::array<radio_message*, radio_channel_count> radio_current{};
int radio_prompt = 0;
std::vector<std::string> radio_recent;
int comm_delay = 5, comm_lines = 8, comm_icons = 8;
uint8_t radio_panel_highlight = 0;
bool crew_panel_drawn = false;
radio_host_hooks radio_hooks;
bool radio_recording = false;
std::vector<radio_post> radio_posts;
int radio_fail_allocations = 0;

namespace {

bool radio_world_view() { return !radio_hooks.world_view || radio_hooks.world_view(); }

// The voice name as the sound library is asked for it: its extension
// becomes ".WAV"; names of 40 characters or more are dropped.
std::string radio_voice_name(const char* name) {
    if (!name || !name[0] || std::strlen(name) >= 40) return {};
    std::string v = name;
    const size_t dot = v.rfind('.');
    if (dot != std::string::npos) v.erase(dot);
    return v + ".WAV";
}

// Bytes are compared unsigned, so letters above 127 stay; as signed values they would count as
// control characters. Null text gives an empty string.
std::string radio_without_controls(const char* text) {
    std::string out;
    for (const char* p = text; p && *p; ++p)
        if (uint8_t(*p) >= 32) out += *p;
    return out;
}

radio_message* radio_allocate() {
    radio_message* m = nullptr;
    if (radio_fail_allocations > 0) --radio_fail_allocations;
    else m = new (std::nothrow) radio_message;
    if (!m) memory_allocation_failed("People", __LINE__);
    return m;
}

bool radio_player_in_carrier() {
    const craft_record* own = craft_record_of(dynamics_player_craft());
    return own && own->kind_carrier;
}

// The craft can power the communication system (always without a craft).
bool radio_has_power() {
    craft_record* own = craft_record_of(dynamics_player_craft());
    return !own || own->ensure_power(5, 2);
}

// The queue a message of speaker `c` waits in, with its flag.
int radio_queue_of(int c, int16_t& flags) {
    if (c >= 1 && c <= 8) {
        flags = radio_for_officer;
        return c;
    }
    // Pilots 0 to 7 speak as 9 to 16 but wait in the queue of the craft they sit in. Pilot 2 (c =
    // 11), copilot in craft index 4, gets queue 13.
    if (c >= 9 && c <= 16 && gamer) {
        const int pilot = c - 9;
        for (int i = 0; i < 16; ++i)
            if (gamer->fc_pilot_aboard(i) == pilot || gamer->fc_copilot_aboard(i) == pilot) {
                flags = radio_for_pilot;
                return 9 + i;
            }
    }
    // Everyone else shares queue 0, such as person ids above 16 and pilots aboard no fighter.
    return 0;
}

void radio_enqueue(int q, radio_message* m) {
    radio_message** at = &radio_queues[size_t(q)];
    // The run passed over is that of the prompt's own speaker, whoever has the head: with speakers
    // 20, 0, 0, 20 waiting, a prompt from 0 becomes the fourth, so prompts of one speaker keep
    // their order.
    if (q == 0 && m->duration_ms == 0 && m->prompt != 0 && *at) {
        // A waiting prompt is shown next: behind the head and the head's
        // directly following messages of the same speaker.
        radio_message* after = *at;
        while (after->next && after->next->channel == m->channel) after = after->next;
        at = &after->next;
    } else {
        while (*at) at = &(*at)->next;
    }
    m->next = *at;
    *at = m;
    // Only an idle channel takes the new head; a message under way is not displaced.
    if (!radio_current[size_t(q)]) radio_current[size_t(q)] = radio_queues[size_t(q)];
}

// The smallest slot below `limit` no queued message holds, else `limit`.
int16_t radio_free_slot(int16_t radio_message::*slot, int limit) {
    // Messages hold -1 until first shown and then keep their slot until deleted, so slots free
    // themselves. With 0 and 2 held and a limit of 8 the result is 1.
    for (int s = 0; s < limit; ++s) {
        bool held = false;
        for (radio_message* q : radio_queues)
            for (radio_message* m = q; m && !held; m = m->next) held = m->*slot == s;
        if (!held) return int16_t(s);
    }
    return int16_t(limit);
}

void radio_retire(int n) {
    radio_message* m = radio_current[size_t(n)];
    // The text must be logged before it is moved out below. The channel must have a current
    // message.
    if (gamer) gamer->log_event(m->sender.c_str(), m->text.c_str());
    radio_queues[size_t(n)] = radio_current[size_t(n)] = m->next;
    if (radio_recent.size() >= radio_recent_size) radio_recent.erase(radio_recent.begin());
    radio_recent.push_back(std::move(m->text));
    delete m;
}

void radio_free_queues() {
    for (size_t n = 0; n < radio_queues.size(); ++n) {
        for (radio_message* m = radio_queues[n]; m;) {
            radio_message* next = m->next;
            delete m;
            m = next;
        }
        radio_queues[n] = radio_current[n] = nullptr;
    }
}

}  // namespace

void radio_message_post(int channel, const char* text, const char* voice1, const char* voice2, int ms, int colour,
                        int prompt) {
    // Recorded first, with the raw text, so posts that are dropped or only logged further down are
    // recorded too.
    if (radio_recording)
        radio_posts.push_back({channel, text ? text : "", voice1 ? voice1 : "", ms, colour, prompt});
    const std::string clean = radio_without_controls(text);
    log_printf("radio %d: %s\n", channel, clean.c_str());
    if (dedicated_server && console_mode) {
        console_print(clean.c_str());
        return;
    }
    const bool officer = channel >= 1 && channel <= 8;
    std::string sender;
    if (in_game) {
        if (!gamer) return;
        const PERSON_CLASS* officer_person = officer ? gamer->person(channel) : nullptr;
        if (officer && !(officer_person && officer_person->is_alive() && officer_person->duty == duty_code::on_station))
            return;
        if (officer && gamer->career != 0) return;
        const char* sign = person_call_sign(channel);
        sender = sign ? sign : "";
        if (officer) {
            // A gagged officer, or one speaking while the player is away from the carrier, reaches
            // the player log but not the screen. The check above has ruled out a null
            // officer_person.
            if (officer_person->gagged || !radio_player_in_carrier()) {
                gamer->log_event(sender.c_str(), clean.c_str());
                return;
            }
        }
    }
    radio_message* m = radio_allocate();
    m->voice[0] = radio_voice_name(voice1);
    m->voice[1] = radio_voice_name(voice2);
    // 500 ms at the default delay of 5 becomes 625 x 6 = 3750 ms. Zero must stay zero, since it
    // marks a message without a display time.
    m->duration_ms = ms != 0 ? (ms + 125) * (comm_delay + 1) : 0;
    m->channel = channel;
    m->sender = std::move(sender);
    m->text = clean;
    m->colour = int16_t(colour);
    m->prompt = int16_t(prompt);
    int16_t flags = 0;
    const int q = radio_queue_of(channel, flags);
    m->flags = flags;
    radio_enqueue(q, m);
}

bool radio_channel_update(int x0, int x1, int y0, int y1, int n) {
    if (n < 0 || n >= radio_channel_count) return false;
    const bool view = radio_world_view();
    const bool power = radio_has_power();
    // With both x edges 0 there is no panel: text is skipped, yet the message is still stepped.
    const bool present = x0 != 0 || x1 != 0;
    // 1.
    if (view && !power && radio_prompt == 0 && present)
        g2d_text_pal(msgtree_lookup("MALFUNCTION"), (x0 + x1) / 2, (y0 + y1) / 2, 9, 1, 4, true);
    radio_message* m = radio_current[size_t(n)];
    if (!m) return false;
    // 2.
    if (view && (power || radio_prompt != 0)) {
        if (m->icon_slot < 0) m->icon_slot = radio_free_slot(&radio_message::icon_slot, comm_icons);
        const char* portrait = person_portrait(m->channel);
        if (portrait && m->icon_slot < comm_icons) radio_portrait_box(63 * m->icon_slot, portrait);
    }
    // 3. and 4.
    if (m->phase != 0) {
        // The voice plays once because phase 4 lasts one frame; the steps down to 0 take four
        // frames.
        if (m->phase == 4 && !m->voice[0].empty())
            sound_play(m->voice[0].c_str(), m->voice[1].empty() ? nullptr : m->voice[1].c_str(), nullptr, 0.0f,
                       n <= 8 ? 0.935f : 0.925f, 0);
        // After display the phase runs from -1 to -6, and the frame that finds -6 retires the
        // message.
        if (m->phase < -5) {
            radio_retire(n);
            // The old message is deleted, so m must be read again. The next one may be drawn in
            // this frame but is first stepped in the following one.
            m = radio_current[size_t(n)];
        } else {
            --m->phase;
        }
    } else if (m->duration_ms == 0) {
        // A prompt comes through here each frame with its time still 0, which is how it waits.
        // Without a prompt code the message is marked finished at once.
        radio_prompt = m->prompt;
        if (m->prompt == 0) m->duration_ms = -1;
    } else if (m->duration_ms < 0) {
        m->phase = -1;
    } else {
        m->duration_ms -= scene_frame_ms();
        // Exactly 0 would read as waiting: with 20 ms left and a 20 ms frame the time has to
        // become -1.
        if (m->duration_ms == 0) m->duration_ms = -1;
    }
    // 6.
    if (!view || !m) return false;
    const g2d_rect saved = g2d_clip;
    g2d_set_clip(x0, y0, x1, y1);
    bool drawn = false;
    // A message with no display time is hidden unless a prompt is up; a prompt shows text even
    // without power.
    const bool shown = (m->duration_ms != 0 && power) || radio_prompt != 0;
    const bool blinked_off = (m->colour & 0x100) && !scene_hud_blink() && m->phase == 0;
    if (shown && !blinked_off && present) {
        if (m->line_slot < 0) m->line_slot = radio_free_slot(&radio_message::line_slot, comm_lines);
        if (m->line_slot < comm_lines) {
            const int o = h_units(12 * m->line_slot);
            g2d_text_pal(m->text.c_str(), (x0 + x1) / 2, (y0 + o + y1 + o) / 2, m->prompt ? 9 | 0x100 : 9, 0,
                         uint32_t(m->colour & 0xFF), true);
            drawn = true;
        }
    }
    g2d_clip = saved;
    return drawn;
}

void radio_messages_draw(int x0, int x1, int y0, int y1) {
    if (cockpit_call_recording) {
        char call[64];
        std::snprintf(call, sizeof call, "radio_messages_draw %d,%d,%d,%d", x0, y0, x1, y1);
        cockpit_call_record(call);
    }
    if (radio_hooks.transition_running && radio_hooks.transition_running()) return;
    if (!radio_world_view()) {
        // Away from the 3D view the other channels run on unseen, while channel 0 waits for the
        // view to return.
        for (int n = 1; n < radio_channel_count; ++n) radio_channel_update(x0, x1, y0, y1, n);
        return;
    }
    const g2d_rect saved = g2d_clip;
    g2d_set_clip(0, 0, scene_screen_width() - 1, scene_screen_height() - 1);
    if (!(view_mode == view_external && !hud_hidden) && radio_panel_highlight) {
        const palette_colour& c = base_palette[1];
        g2d_fill_rect(x0, y0, x1, y1, 0x80000000u | uint32_t(c.r * 4) << 16 | uint32_t(c.g * 4) << 8 | uint32_t(c.b * 4),
                      false);
    }
    radio_panel_highlight = 0;
    for (int n = 0; n < radio_channel_count; ++n) radio_channel_update(x0, x1, y0, y1, n);
    g2d_clip = saved;
    // Cleared last, as the portraits drawn by the loop read it; a crew panel has to draw earlier
    // in the frame to suppress them.
    crew_panel_drawn = false;
}

namespace {

// The "n,m" of a chatter text: the message number and its count of variants
// (0 without a comma).
void radio_chatter_numbers(const char* text, int& n, int& m) {
    // "12,3" gives n = 12 and m = 3; text that does not start with a number gives 0, which the
    // callers take as nothing to say.
    n = std::atoi(text);
    const char* comma = std::strchr(text, ',');
    m = comma ? std::atoi(comma + 1) : 0;
}

// The unit letter of a crew member's voice file; 0 for officers and pilots.
char radio_unit_letter(int id) {
    if (id >= 17 && id < 37) return 'S';
    if (id >= 37 && id < 57) return 'F';
    if (id >= 57 && id < 77) return 'P';
    if (id >= 77 && id < 117) return 'M';
    if (id >= 117 && id < 157) return 'G';
    if (id >= 157 && id < 197) return 'C';
    if (id >= 197 && id < 237) return 'I';
    return 0;
}

// The first of the crew members the search names who is aboard the craft
// of slot s; -1 for none.
template <class Find>
int radio_crew_aboard(int s, int limit, Find find) {
    for (int k = 0; k < limit; ++k) {
        const int id = find(k);
        // An id out of range ends the search, so `find` must list its crew without gaps.
        if (id < 0 || id >= 255) return -1;
        const PERSON_CLASS* p = gamer->person(id);
        if (p && p->location_id == 58 + s) return id;
    }
    return -1;
}

}  // namespace

bool pilot_radio_message(int slot, const char* text) {
    if (slot < 1 || slot > 16) return false;
    const craft_record* fighter = craft_record_at(slot);
    if (!fighter || fighter->slot_state != slot_in_space || !text || !gamer) return true;
    int n = 0, m = 0;
    radio_chatter_numbers(text, n, m);
    if (n == 0 || m <= 0) return true;
    auto may_speak = [](int index, bool player_too) {
        // Index 253 is accepted for the pilot's seat only and is the player, whose line goes out
        // on channel 0 without a voice.
        if (!((index >= 1 && index <= 7) || (player_too && index == 253))) return false;
        const PERSON_CLASS* p = gamer->pilot(index);
        return p && p->health > 0 && !p->gagged;
    };
    const int pilot = gamer->fc_pilot_aboard(slot - 1), copilot = gamer->fc_copilot_aboard(slot - 1);
    const bool pilot_may = may_speak(pilot, true), copilot_may = may_speak(copilot, false);
    int speaker;
    if (pilot_may && copilot_may) speaker = rand_float(2.0f) < 1.0f ? pilot : copilot;
    else if (pilot_may) speaker = pilot;
    else if (copilot_may) speaker = copilot;
    else return true;
    const char letter = char('A' + int(rand_float(float(m))));
    char key[32];
    std::snprintf(key, sizeof key, "PILOT_MSG%02d%c", n, letter);
    if (speaker == 253) {
        radio_message_post(0, msgtree_lookup(key), nullptr, nullptr, 500, 15, 0);
        return true;
    }
    char voice[40];
    std::snprintf(voice, sizeof voice, "ZRV%02d%c%s.WAV", n, letter, pilot_voice_code(speaker));
    // Pilot 2 posts as 11, which radio_queue_of turns back into 2 to find the craft's queue.
    radio_message_post(speaker + 9, msgtree_lookup(key), voice, nullptr, 500, 15, 0);
    return true;
}

bool marine_radio_message(int slot, const char* text) {
    if (slot < 17 || !text || !gamer) return false;
    // Slots past the craft records have no object to speak from.
    const craft_record* craft = craft_record_at(slot);
    if (!craft || craft->slot_state != slot_in_space) return false;
    int n = 0, m = 0;
    radio_chatter_numbers(text, n, m);
    if (n == 0 || m <= 0) return false;
    int speaker = -1;
    if (slot <= 32) speaker = radio_crew_aboard(slot, 20, [&](int k) { return gamer->find_sc_crew(slot - 17, k); });
    else if (slot <= 48) speaker = radio_crew_aboard(slot, 4, [&](int k) { return gamer->find_oc_crew(slot - 33, k); });
    else if (slot <= 236 && craft->person_id > 0) speaker = craft->person_id;
    if (speaker < 0) return false;
    const char letter = char('A' + int(rand_float(float(m))));
    char key[32], voice[40];
    std::snprintf(key, sizeof key, "MARINE_MSG%03d%c", n, letter);
    const char unit = radio_unit_letter(speaker);
    if (unit) std::snprintf(voice, sizeof voice, "ZRV%03d%cM%c.WAV", n, letter, unit);
    else std::snprintf(voice, sizeof voice, "ZRV%03d%cM.WAV", n, letter);
    radio_message_post(speaker, msgtree_lookup(key), voice, nullptr, 500, 15, 0);
    return true;
}

void radio_messages_free_all() {
    radio_recent.clear();
    radio_prompt = 0;
    radio_free_queues();
    chat_delete_all();
}

void radio_messages_reset() {
    radio_messages_free_all();
    radio_posts.clear();
    radio_recording = false;
    radio_panel_highlight = 0;
    crew_panel_drawn = false;
    radio_fail_allocations = 0;
}

void radio_portrait_box(int offset, const char* name) {
    if (crew_panel_drawn) return;
    if (target_list_timer > 0) return;  // the HUD's priority-target overlay holds the place
    // Boxes are 58 units wide and 63 apart: box 1 runs from 64 to 122 and box 2 starts at 127.
    const int x0 = w_units(offset + 1), x1 = x0 + w_units(58);
    const int y0 = h_units(40), y1 = y0 + h_units(58);
    const g2d_rect saved = g2d_clip;
    g2d_set_clip(0, 0, scene_screen_width() - 1, scene_screen_height() - 1);
    g2d_fill_rect(x0, y0, x1, y1, 0xB0101018u, false);
    // This call takes the y edges first, unlike the fill above.
    if (bitmap* b = bitmap_load(name, 2, 8888, 1)) g2d_draw_bitmap(y0, y1, x0, x1, b, 1, 0xFFFFFFFFu);
    g2d_clip = saved;
}

bool radio_modal_message() { return radio_prompt != 0; }

void radio_message_end() {
    // Only a waiting message is ended; one with time left runs on. The next update then starts its
    // closing phases.
    if (radio_message* m = radio_current[0]; m && m->duration_ms == 0) m->duration_ms = -1;
    radio_prompt = 0;
}

void radio_message_release() {
    if (radio_message* m = radio_current[0]) {
        // Below -5, so the next update retires it at once, even before its voice has played; it is
        // still logged.
        m->phase = -127;
        m->duration_ms = 0;
        m->prompt = 0;
    }
    radio_prompt = 0;
}

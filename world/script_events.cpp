// Script events, the set-up of mission objects and their navigation lists.
#include "world/script_events.h"

#include <array>
#include <bitset>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "world/connect.h"
#include "world/craft_actions.h"
#include "world/losses.h"
#include "world/mission_objectives.h"
#include "world/objects.h"
#include "world/planet_surface.h"
#include "world/region.h"
#include "world/region_load.h"
#include "world/script_records.h"
#include "world/script_run.h"
#include "world/script_strings.h"
#include "world/script_targets.h"
#include "world/wings.h"

namespace {

// A view into the script's own block, empty without an object. Take it afresh after running a
// handler, which may change the script or end its owner.
std::span<const uint8_t> script_of(const dynamic* d) {
    const std::span<uint8_t> b = d ? block_bytes(d->script) : std::span<uint8_t>{};
    return {b.data(), b.size()};
}

// The handler walk from `p`; `first` passes over the handler at p.
long walk(std::span<const uint8_t> s, long p, bool first) {
    // Both callers start with `first` set. From an objective block it is cleared on the way in, so
    // the block's first handler is returned; from a handler, that handler is stepped over.
    while (p >= 0 && size_t(p) < s.size()) {
        size_t at = size_t(p);
        uint8_t code = s[at];
        if (code == script_code::separator) {
            // A separator counts only as the lead-in to an objective block; before anything else
            // it ends the walk. From here `at` is the block record, from which the block's length
            // is counted.
            if (at + 1 >= s.size() || s[at + 1] != script_code::objective_block) return -1;
            code = s[++at];
        }
        if (code == script_code::end) return -1;
        if (code == script_code::objective_block) {
            if (at + 5 > s.size()) return -1;
            const int16_t key = script_i16(s, at + 1), length = script_i16(s, at + 3);
            // Without a current objective only blocks with key 0 are entered. The objective is
            // asked for at each block, so a handler that changes it affects the rest of the walk.
            const mission_objective* current = mission_current_objective();
            if (key == 0 || (current && int16_t(current->key) == key)) {
                p = long(at + 5);
            } else {
                // A block that would not move the walk forward ends it.
                if (length < 6) return -1;
                p = long(at) + length - 1;
            }
            first = false;
            continue;
        }
        // A code that is no handler, or a record of length zero, ends the walk, so handlers behind
        // it are not run.
        if (!script_is_handler(code) || script_record_length(s, at) == 0) return -1;
        if (!first) return long(at);
        const int16_t length = script_i16(s, at + 1);
        // A negative length would send the walk backwards and could loop for ever. A handler at 40
        // with length 9 leads to 50.
        if (length < 0) return -1;
        p = long(at) + 1 + length;
        first = false;
    }
    return -1;
}

// Every handler code the walk from the object's handler start can reach
// under any objective: both ways through every objective block, past
// handlers whose record is damaged. The walk only moves forward, so one
// pass in order of offset finds them. The detect codes stand for their
// fired forms too (firing rewrites the code in place).
std::bitset<256> reachable_handler_codes(const dynamic* d) {
    std::bitset<256> codes;
    if (!d || d->handler_start == 0) return codes;
    const std::span<const uint8_t> s = script_of(d);
    std::vector<bool> reached(s.size() + 1, false);
    auto reach = [&](long p) {
        if (p >= 0 && size_t(p) < s.size()) reached[size_t(p)] = true;
    };
    reach(long(d->handler_start) - 1);
    for (size_t at = 0; at < s.size(); ++at) {
        if (!reached[at]) continue;
        size_t here = at;
        uint8_t code = s[here];
        if (code == script_code::separator) {
            if (here + 1 >= s.size() || s[here + 1] != script_code::objective_block) continue;
            code = s[++here];
        }
        if (code == script_code::objective_block) {
            if (here + 5 > s.size()) continue;
            const int16_t length = script_i16(s, here + 3);
            // Both the inside of the block and the record after it are marked, so the result does
            // not depend on the current objective and stays right when that changes.
            reach(long(here + 5));
            if (length >= 6) reach(long(here) + length - 1);
            continue;
        }
        // This test is looser than the walk's, needing only the 3 header bytes. A code too many
        // costs an idle try at the object; a code too few would lose it an event.
        if (!script_is_handler(code) || here + 3 > s.size()) continue;
        codes.set(code);
        if (code == script_code::on_detect || code == script_code::on_detect_fired)
            codes.set(script_code::on_detect).set(script_code::on_detect_fired);
        if (code == script_code::on_detect_filter || code == script_code::on_detect_filter_fired)
            codes.set(script_code::on_detect_filter).set(script_code::on_detect_filter_fired);
        const int16_t length = script_i16(s, here + 1);
        if (length >= 0) reach(long(here) + 1 + length);
    }
    return codes;
}

// Every full object with a script in every loaded region (or in `only`),
// by handle, in the order of the regions and their lists: a handler may
// add, move or end objects while the others wait their turn.
std::vector<platform::handle32> scripted_objects_walked(const region* only) {
    std::vector<platform::handle32> out;
    auto collect = [&](const region& r) {
        for (platform::handle32 h = r.objects; dynamic* d = dynamic_resolve(h); h = d->next)
            if (d->is_full() && d->script) out.push_back(h);
    };
    if (only)
        collect(*only);
    else
        for_each_loaded_region(collect);
    return out;
}

// The scripted objects of the loaded regions by the handler codes they can
// reach, in the order of the walk above; built on the first event after the
// lists or a script changed, while a scope is open.
struct script_listener_index {
    struct listener {
        platform::handle32 object;
        const region* in;
    };
    std::array<std::vector<listener>, 256> by_code;
    uint32_t epoch = 0;
    bool built = false;
    int scopes = 0;

    void build() {
        for (std::vector<listener>& l : by_code) l.clear();
        for_each_loaded_region([&](const region& r) {
            for (platform::handle32 h = r.objects; dynamic* d = dynamic_resolve(h); h = d->next) {
                if (!d->is_full() || !d->script) continue;
                // The codes come as a set, so an object with three handlers of one code is listed
                // once under it, and walking in region and list order gives each code's list that
                // same order.
                const std::bitset<256> codes = reachable_handler_codes(d);
                for (size_t c = 0; c < codes.size(); ++c)
                    if (codes.test(c)) by_code[c].push_back({h, &r});
            }
        });
        epoch = object_lists_epoch;
        built = true;
    }
};

script_listener_index& listener_index() {
    static script_listener_index index;
    return index;
}

bool region_is_loaded(const region* r) {
    bool loaded = false;
    for_each_loaded_region([&](const region& l) { loaded = loaded || &l == r; });
    return loaded;
}

// The scripted objects that may hold a handler of `code` (in every loaded
// region, or in `only`), in the order of the plain walk. Objects without
// such a handler are left out: running their handlers of `code` does
// nothing, so every event runs the same handlers in the same order.
std::vector<platform::handle32> scripted_objects(uint8_t code, const region* only = nullptr) {
    script_listener_index& index = listener_index();
    // The index is used only inside a scope and for loaded regions, the ones it covers; in every
    // other case the plain walk answers, with objects that may hold no such handler.
    if (!script_listener_index_enabled || index.scopes == 0 || (only && !region_is_loaded(only)))
        return scripted_objects_walked(only);
    if (!index.built || index.epoch != object_lists_epoch) index.build();
    // The caller gets its own list, because a handler it runs may raise another event that
    // rebuilds by_code while the caller is still looping.
    std::vector<platform::handle32> out;
    for (const script_listener_index::listener& l : index.by_code[code])
        if (!only || l.in == only) out.push_back(l.object);
#ifndef NDEBUG
    // A list or script changed without moving the epoch on would have the
    // index miss an object: builds with assertions compare with the walk.
    std::vector<platform::handle32> walked;
    for (platform::handle32 h : scripted_objects_walked(only))
        if (reachable_handler_codes(dynamic_resolve(h)).test(code)) walked.push_back(h);
    if (walked != out) {
        std::fprintf(stderr, "script listeners: an object list or script changed without moving the epoch on\n");
        std::abort();
    }
#endif
    return out;
}

// Runs the object's handlers of `code` that `match` accepts (all of them,
// or the first one); self is `self` or, when null, the owner. True when one ran.
template <typename M>
bool run_handlers(dynamic* owner, uint8_t code, bool first_only, dynamic* self, M match) {
    if (!owner || !owner->script) return false;
    const platform::handle32 h = head_handle(owner);
    bool ran = false;
    for (long p = script_first_handler(owner); p >= 0; p = script_next_handler(owner, size_t(p))) {
        const std::span<const uint8_t> s = script_of(owner);
        if (s[size_t(p)] != code || !match(s, size_t(p))) continue;
        // Target ids are matched from the owner's side, but the handler's actions may run for
        // another object: script_on_seen() passes the object that was seen as self.
        script_run_for(self ? self : owner, owner, size_t(p));
        ran = true;
        // A handler may have ended its owner, and the handle taken before the loop shows it, which
        // the bare pointer could not. This must come before script_next_handler() reads the owner
        // again.
        if (first_only || dynamic_resolve(h) != owner) break;
    }
    return ran;
}

// The key is the word after the 3-byte header. Both sides are cut to 16 bits, so a key of 65535
// matches a stored -1.
bool key_is(std::span<const uint8_t> s, size_t p, int key) { return script_i16(s, p + 3) == int16_t(key); }

// The victim's own handlers, then the first (or every) matching handler of
// every other scripted object, whose goal is cleared when it was the victim.
template <typename M>
void victim_then_others(dynamic* victim, uint8_t code, bool first_only, M match) {
    // Taken before any handler runs, as the victim's own handlers may end it, and the handle is
    // still needed to leave it out below and to compare goals.
    const platform::handle32 vh = head_handle(victim);
    run_handlers(victim, code, first_only, nullptr, [&](auto s, size_t p) { return match(victim, s, p); });
    for (platform::handle32 h : scripted_objects(code)) {
        dynamic* d = dynamic_resolve(h);
        if (!d || h == vh) continue;
        const bool ran = run_handlers(d, code, first_only, nullptr, [&](auto s, size_t p) { return match(d, s, p); });
        // Resolved again because the handlers just run may have ended the object. A goal is
        // dropped only where a handler ran, so other objects keep theirs.
        if (ran && (d = dynamic_resolve(h)) && d->goal == vh) d->goal = {};
    }
}

}  // namespace

bool script_listener_index_enabled = true;

script_listener_scope::script_listener_scope() { ++listener_index().scopes; }

script_listener_scope::~script_listener_scope() {
    script_listener_index& index = listener_index();
    if (--index.scopes == 0) {
        // `built` is cleared as well as the lists, or a later scope that found the epoch unchanged
        // would take the empty lists for a current index.
        index.built = false;
        for (auto& l : index.by_code) l = {};
    }
}

long script_first_handler(const dynamic* object) {
    if (!object || object->handler_start == 0) return -1;
    return walk(script_of(object), long(object->handler_start) - 1, true);
}

long script_next_handler(const dynamic* object, size_t at) { return walk(script_of(object), long(at), true); }

void script_on_start(dynamic* object) {
    if (!object) return;
    // Set before the handlers and also for an object without any, so it tells that the event was
    // raised rather than that a handler ran.
    object->event_bits |= script_started;
    run_handlers(object, script_code::on_start, false, nullptr, [](auto, size_t) { return true; });
}

void script_user_event(int key) {
    ++script_calls.user_event;
    script_calls.last_user_event = key;
    if (script_calls.user_events.size() >= 256) script_calls.user_events.erase(script_calls.user_events.begin());
    script_calls.user_events.push_back(key);
    // Handlers with this key run in every loaded region, and all of an object's matching ones run.
    // An object that no longer resolves is passed as null, which run_handlers() takes as nothing
    // to do.
    for (platform::handle32 h : scripted_objects(script_code::on_user_event))
        run_handlers(dynamic_resolve(h), script_code::on_user_event, false, nullptr,
                     [&](auto s, size_t p) { return key_is(s, p, key); });
}

// The attacker goes into the loss record only; handlers are matched on the victim. Each object
// runs its first matching handler at most, and the victim gets no precedence here.
void script_on_attacked(dynamic* victim, dynamic* attacker) {
    loss_record("attacked", victim, attacker);
    if (!victim) return;
    for (platform::handle32 h : scripted_objects(script_code::on_attacked))
        if (dynamic* d = dynamic_resolve(h))
            run_handlers(d, script_code::on_attacked, true, nullptr,
                         [&](auto s, size_t p) { return script_target_matches(d, victim, script_i16(s, p + 3)); });
}

void script_on_damage_band(dynamic* victim, int before, int after) {
    loss_record("band " + std::to_string(before) + " " + std::to_string(after), victim);
    if (!victim) return;
    // Looks in the victim's region, and stops at the first object that runs a handler, so one
    // crossing is answered once.
    for (platform::handle32 h : scripted_objects(script_code::on_damage_band, region_from_handle(victim->region))) {
        dynamic* d = dynamic_resolve(h);
        auto match = [&](auto s, size_t p) {
            // The band must lie at or above the new value and below the old one. With band 50, a
            // fall from 60 to 45 runs the handler; the next fall from 45 to 30 does not, as 50 is
            // not below 45.
            const int band = int8_t(s[p + 5]);
            return script_target_matches(d, victim, script_i16(s, p + 3)) && after <= band && band < before;
        };
        if (d && run_handlers(d, script_code::on_damage_band, true, nullptr, match)) return;
    }
}

void script_signal_reach(dynamic* object, int id, int kind) {
    // Repeating the last id does nothing. The id is stored before the handlers run, so a handler
    // that signals the same id again cannot recurse; another id in between makes it count anew.
    if (!object || id < 0 || id == object->reach_signal) return;
    object->reach_signal = id;
    if (program_log) log_printf("signalling reach id: %d for %s\n", id, full_name(object));
    run_handlers(object, script_code::on_reach, false, nullptr,
                 [&](auto s, size_t p) { return s[p + 3] == kind && script_i16(s, p + 4) == int16_t(id); });
}

void script_on_enter_region(dynamic* object, int region_index) {
    run_handlers(object, script_code::on_enter_region, true, nullptr,
                 [&](auto s, size_t p) { return key_is(s, p, region_index); });
}

void script_on_destroyed_by(dynamic* victim, dynamic* killer) {
    loss_record("destroyed_by", victim, killer);
    if (!victim) return;
    script_flags_set(flag_destroyed_by, victim->script_id_main);
    // All of an object's matching handlers run here, unlike script_on_crippled() and
    // script_on_destroyed(), which stop at its first.
    victim_then_others(victim, script_code::on_destroyed_by, false, [&](dynamic* self, auto s, size_t p) {
        // With target_any the killer is not looked at, so the handler also runs when there is
        // none; another id has to match the killer.
        const int16_t killer_id = script_i16(s, p + 5);
        return script_target_matches(self, victim, script_i16(s, p + 3)) &&
               (killer_id == target_any || script_target_matches(self, killer, killer_id));
    });
}

void script_on_picked_up(dynamic* object, dynamic* picker) {
    if (!object) return;
    script_flags_set(flag_picked_up, object->script_id_main);
    victim_then_others(object, script_code::on_picked_up_by, false, [&](dynamic* self, auto s, size_t p) {
        const int16_t picker_id = script_i16(s, p + 5);
        return script_target_matches(self, object, script_i16(s, p + 3)) &&
               (picker_id == target_any || script_target_matches(self, picker, picker_id));
    });
}

void script_on_crippled(dynamic* object) {
    loss_record("crippled", object);
    if (!object) return;
    script_flags_set(flag_crippled, object->script_id_main);
    victim_then_others(object, script_code::on_crippled, true, [&](dynamic* self, auto s, size_t p) {
        return script_target_matches(self, object, script_i16(s, p + 3));
    });
}

void script_on_destroyed(dynamic* object) {
    loss_record("destroyed", object);
    if (!object) return;
    // A destroyed object stops counting as seen, and this is done before its handlers run, so they
    // find the flag cleared already.
    script_flags_clear(flag_seen, object->script_id_main);
    victim_then_others(object, script_code::on_destroyed, true, [&](dynamic* self, auto s, size_t p) {
        return script_target_matches(self, object, script_i16(s, p + 3));
    });
}

void script_on_seen(dynamic* object) {
    if (!object) return;
    script_flags_set(flag_seen, object->script_id_main);
    for (platform::handle32 h : scripted_objects(script_code::on_seen))
        if (dynamic* d = dynamic_resolve(h))
            run_handlers(d, script_code::on_seen, true, object,
                         [&](auto s, size_t p) { return script_target_matches(d, object, script_i16(s, p + 3)); });
}

void script_on_scenario_start(dynamic* object) {
    run_handlers(object, script_code::on_scenario_start, true, nullptr, [](auto, size_t) { return true; });
}

void script_on_docked(dynamic* object, int station_id) {
    if (!object) return;
    script_flags_set(flag_docked, object->script_id_main);
    // A negative station still sets the docked flag but runs no handler, so a handler key of -1 is
    // no wildcard here as it is in script_on_landed().
    if (station_id < 0) return;
    run_handlers(object, script_code::on_docked, false, nullptr,
                 [&](auto s, size_t p) { return key_is(s, p, station_id); });
}

void script_on_landed(dynamic* object, int pad_id) {
    if (!object) return;
    script_flags_set(flag_landed, object->script_id_main);
    run_handlers(object, script_code::on_landed, false, nullptr, [&](auto s, size_t p) {
        const int16_t key = script_i16(s, p + 3);
        return key == int16_t(pad_id) || key == -1;
    });
}

bool region_is_clear_for(const region* r, const dynamic* object) {
    if (!r || !object) return true;
    for (platform::handle32 h = r->objects; dynamic* d = dynamic_resolve(h); h = d->next) {
        if (d == object || !d->is_full()) continue;
        const objdef* def = d->definition();
        if (def && (def->class_flags & 0x4000) && def->class_type != 10) continue;
        // Hostility in either direction is enough, since one side may hold the other for an enemy
        // without the reverse.
        if (d->is_enemy(object, false) || object->is_enemy(d, false)) return false;
    }
    return true;
}

void script_on_region_clear() {
    if (craft_action_calls.size() >= 256) craft_action_calls.erase(craft_action_calls.begin());
    craft_action_calls.push_back("region_clear");
    // Each handler is judged by the region in its own key and from its own object's side, so one
    // call may run handlers for several regions, and a region clear for one object may not be for
    // another.
    for (platform::handle32 h : scripted_objects(script_code::on_region_clear))
        if (dynamic* d = dynamic_resolve(h))
            run_handlers(d, script_code::on_region_clear, false, nullptr, [&](auto s, size_t p) {
                return region_is_clear_for(region_from_handle(region_handle(script_i16(s, p + 3))), d);
            });
}

void script_on_detection(dynamic* object) {
    if (!object || !object->script) return;
    const std::span<uint8_t> contacts = block_bytes(object->tracked);
    // The count is limited to what the block holds: a count of 10 over a block of 32 bytes reads 8
    // handles.
    const size_t count = std::min<size_t>(object->tracked_count, contacts.size() / sizeof(platform::handle32));
    for (long p = script_first_handler(object); p >= 0; p = script_next_handler(object, size_t(p))) {
        const std::span<const uint8_t> s = script_of(object);
        const size_t at = size_t(p);
        const uint8_t code = s[at];
        // Fired codes are passed over, so a handler stays quiet after firing until
        // script_rearm_detection() restores its code.
        if (code != script_code::on_detect && code != script_code::on_detect_filter) continue;
        // Handlers are the outer loop, so an earlier handler that matches a late contact wins over
        // a later handler that matches the first.
        for (size_t i = 0; i < count; ++i) {
            platform::handle32 ch;
            std::memcpy(&ch, contacts.data() + i * sizeof ch, sizeof ch);
            dynamic* contact = dynamic_resolve(ch);
            if (!contact || !contact->is_full()) continue;
            bool found = false;
            if (code == script_code::on_detect) {
                found = script_target_matches(object, contact, script_i16(s, at + 3));
            } else {
                const uint32_t races = uint32_t(script_i32(s, at + 3)), castes = uint32_t(script_i32(s, at + 7));
                const int targets = script_i16(s, at + 13), further = script_i16(s, at + 15),
                          classes = script_i16(s, at + 17), items = script_i16(s, at + 19);
                const int total = script_i16(s, at + 11);
                // Negative or overlong counts would lead `entry` to wrong words, so such a record
                // matches no contact.
                if (targets < 0 || further < 0 || classes < 0 || items < 0 || targets + further + classes + items > total)
                    continue;
                // The lists lie end to end: with 2 targets, 1 further and 3 classes, the items
                // begin at entry 6, which is 21 + 12 = 33 bytes into the record.
                auto entry = [&](int k) { return script_i16(s, at + 21 + 2 * size_t(k)); };
                for (int k = 0; k < targets && !found; ++k) found = script_target_matches(object, contact, entry(k));
                for (int k = 0; k < items && !found && script_item_count; ++k)
                    found = script_item_count(contact, entry(targets + further + classes + k)) != 0;
                // The masks come last and work together: race, caste and class must all fit. A
                // zero mask lets any value through, but with both zero this test is left out.
                if (!found && (races || castes)) {
                    // A race of 32 or more is refused before the shift, which would be undefined.
                    // Mask 5 takes races 0 and 2.
                    const bool race_ok = !races || (contact->race < 32 && (races >> contact->race) & 1);
                    const bool caste_ok = !castes || (contact->caste < 32 && (castes >> contact->caste) & 1);
                    bool class_ok = classes == 0 && further == 0;
                    const class_entry* c = class_tree_from_handle(contact->class_entry);
                    for (int k = 0; k < classes && !class_ok && c; ++k) class_ok = c->id == entry(targets + further + k);
                    found = race_ok && caste_ok && class_ok;
                }
            }
            if (!found) continue;
            if (program_log) {
                if (code == script_code::on_detect)
                    log_printf("%s detected %s as id:%d)\n", full_name(object), full_name(contact), script_i16(s, at + 3));
                else
                    log_printf("%s detected %s\n", full_name(object), full_name(contact));
            }
            // Marked as fired before the run: a further detection raised by the handler then
            // passes it over, and a re-arm made by the handler itself is not overwritten
            // afterwards.
            block_bytes(object->script)[at] = code == script_code::on_detect ? script_code::on_detect_fired
                                                                           : script_code::on_detect_filter_fired;
            script_detection = {head_handle(object), int32_t(at), head_handle(contact)};
            script_run_for(object, object, at);
            script_detection = {};
            // One handler per call. Going on would also read `contacts` and `s` after the script
            // may have changed what they point at.
            return;
        }
    }
}

void script_rearm_detection(dynamic* object, int offset) {
    ++script_calls.rearm_detection;
    script_calls.last_rearm_object = object;
    script_calls.last_rearm_offset = offset;
    const std::span<uint8_t> s = object ? block_bytes(object->script) : std::span<uint8_t>{};
    if (offset < 0 || size_t(offset) >= s.size()) return;
    uint8_t& code = s[size_t(offset)];
    // Other codes stay as they are. The epoch need not move, because the index lists detect
    // handlers under both forms.
    if (code == script_code::on_detect_filter_fired) code = script_code::on_detect_filter;
    if (code == script_code::on_detect_fired) code = script_code::on_detect;
}

namespace {

object_core* anchor_of(dynamic* self, int id) { return static_cast<object_core*>(script_resolve_target(self, id)); }

// Orbit values of a circle record (placement 10, navigation record 10):
// anchor, distance, speed, A, B at `at`. The circle point, or nothing
// without the anchor.
std::optional<vec3d> set_orbit(dynamic& object, std::span<const uint8_t> s, size_t at) {
    object_core* anchor = anchor_of(&object, script_i16(s, at));
    if (!anchor) return std::nullopt;
    // Distance counts from the anchor's surface: 5000 with a radius of 300 gives an orbit of 5300
    // about its centre.
    const int32_t d = int32_t(double(script_i32(s, at + 2)) + double(anchor->radius));
    const vec3d point = vec3d_add(anchor->position, vec3d(0, d, 0));
    object.orbit_tilt[0] = script_i16(s, at + 10);
    object.orbit_tilt[1] = script_i16(s, at + 12);
    object.speed = object.within_class_speed(float(script_i32(s, at + 6)));
    object.orbit_centre = head_handle(anchor);
    object.orbit_radius = d;
    object.maneuver = 5;
    object.state = 4;
    object.orbit_point = point;
    return point;
}

void clear_target_and_goal(dynamic& object) {
    set_target(object, nullptr);
    object.goal = {};
}

// People and small objects that neither fly nor have engines (a pad, a
// booth, a crate), placed near a standing structure in open space at no
// distance from it, are set down on its deck rather than left floating
// beside it. Anything else near it (another station, a craft) keeps its
// place out from it.
bool stands_on_deck(const dynamic& object, const object_core* anchor, int32_t distance) {
    const dynamic* structure = anchor ? anchor->as_dynamic() : nullptr;
    const region* r = region_from_handle(object.region);
    if (distance != 0 || !structure || !structure->is_standing_structure() || !r || region_is_surface(r))
        return false;
    const objdef* def = object.definition();
    if (!def || !(object.radius * 10 < structure->radius)) return false;
    return def->is_person() || !(def->class_flags & (0x08 | 0x80));
}

// A point of the structure's deck around its middle (between 0.45 and 0.65
// of its radius from the centre, off its core), found by a probe down its
// own up axis; the object stands there on it. False when the probe finds no
// deck. The point follows from the object's mission id, not from the random
// numbers, so that the placements of every other object stay as they were.
bool set_down_on_deck(dynamic& object, dynamic& structure) {
    const double radius = structure.radius;
    if (!(radius > 0)) return false;
    // The product scatters neighbouring ids. Its high half gives the angle and its low half the
    // distance: 16384 in the high half is a quarter turn, and 32768 in the low half gives 0.55 of
    // the radius.
    const uint32_t spread = uint32_t(uint16_t(object.script_id())) * 2654435761u;
    const double angle = double(spread >> 16) * (2 * 3.14159265358979323846 / 65536.0);
    const double reach = radius * (0.45 + 0.2 * double(spread & 0xFFFF) / 65536.0);
    const vec3d local(std::cos(angle) * reach, std::sin(angle) * reach, 0);
    const vec3d up = structure.transform.axis(2);
    const vec3d over = vec3d_add(vec3d_add(structure.position, obj_transform_rotate(local, structure.transform)),
                                 vec3d_scale(up, float(radius)));
    const region* r = region_from_handle(object.region);
    crash_surface_probe(r, over, vec3d_sub(over, vec3d_scale(up, float(2 * radius))), &structure);
    if (!crash_contact.probe_hit) return false;
    const vec3d at = vec3d_add(crash_contact.point, vec3d_scale(up, object.model_bottom_offset()));
    // Upright on the deck (the structure's own up), facing its heading.
    object.set_position(at);
    // The copy brings the structure's origin along, so the object's own has to be written back
    // after it.
    object.transform = structure.transform;
    object.transform.origin = at;
    object.velocity = {};
    object.speed = 0;
    land_on(object, &structure, false);
    return true;
}

void place(region* r, dynamic& object, std::span<const uint8_t> s, size_t at) {
    const int kind = s[at + 5];
    const size_t o = at + 6;
    switch (kind) {
    case placement_near: {
        object_core* anchor = anchor_of(&object, script_i16(s, o));
        if (!anchor) return;
        if (stands_on_deck(object, anchor, script_i32(s, o + 2)) && set_down_on_deck(object, *anchor->as_dynamic())) {
            object.state = 6;
            object.maneuver = 2;
            clear_target_and_goal(object);
            object.event_bits |= script_run_nav_after_placement;
            return;
        }
        // With radii of 300 and 20 and an operand of 2, the distance is 500 + 300 + 20 + 2000 plus
        // 0 to 499, so 2820 to 3319.
        const int64_t d = int64_t(crt::rand() % 500) + int64_t(anchor->radius) + int64_t(object.radius) + 500 +
                          int64_t(script_i32(s, o + 2)) * 1000;
        const int64_t half = d / 2;
        // The test keeps the remainder from dividing by zero. The sideways shifts stay below half
        // the distance, in the anchor's own axes.
        const int64_t a = half > 0 ? crt::rand() % half : 0;
        const int64_t b = half > 0 ? crt::rand() % half : 0;
        const vec3d offset = obj_transform_rotate(vec3d(double(d), double(a), double(b)), anchor->transform);
        const vec3d at_point = vec3d_add(anchor->position, offset);
        // One more offset beyond the point, so without a target to face the object looks away from
        // the anchor.
        vec3d facing = vec3d_add(at_point, offset);
        if (object_head* f = script_resolve_target(&object, script_i16(s, o + 6))) {
            facing = f->position;
            object.state = 7;
        } else {
            object.state = 6;
        }
        object.maneuver = 2;
        object.place_facing(at_point, facing);
        clear_target_and_goal(object);
        object.event_bits |= script_run_nav_after_placement;
        return;
    }
    case placement_map_zone: {
        {
            // An index outside the region table falls back to the region being set up.
            const int index = script_i16(s, o);
            float x, y;
            const uint32_t xb = uint32_t(script_i32(s, o + 4)), yb = uint32_t(script_i32(s, o + 8));
            std::memcpy(&x, &xb, 4);
            std::memcpy(&y, &yb, 4);
            // The path-point id stands in the heading's place.
            place_in_mzone(object, index >= 0 && index < region_count ? &regions[index] : r,
                           script_string(uint16_t(script_i16(s, o + 2))), x, y, float(script_i32(s, o + 12)),
                           script_i16(s, o + 16));
        }
        // This kind takes its first navigation step at once, where the near and random kinds leave
        // a bit set for later.
        script_run_nav_order(object);
        const objdef* def = object.definition();
        const int t = def ? def->class_type : -1;
        for (int ground : {3, 11, 14, 17, 18, 25, 27, 28, 32})
            if (t == ground) order_sad(object, -1, -1);
        return;
    }
    case placement_circle:
        if (std::optional<vec3d> point = set_orbit(object, s, o)) {
            object.order = 15;
            // The point lies in y from the centre, so a look along x is along the circle, not at
            // the anchor.
            object.place_facing(*point, vec3d_add(*point, vec3d(1024, 0, 0)));
        }
        return;
    case placement_random: {
        const vec3d base = r ? r->random_point_near_location() : vec3d{};
        const vec3d offset = random_point_in_shell(65536, 3145727, 65536);
        object.maneuver = 2;
        object.place_facing(vec3d_add(base, offset), offset);
        clear_target_and_goal(object);
        object.event_bits |= script_run_nav_after_placement;
        return;
    }
    case placement_formation: {
        object_core* anchor = anchor_of(&object, script_i16(s, o));
        if (!anchor) return;
        int32_t d = int32_t(double(script_i32(s, o + 2)) + double(object.radius));
        d = int32_t(double(d) + double(anchor->radius));
        // A whole turn is 2 to the 32nd, and the factor is almost exactly a twelfth of it, so the
        // byte works like the hours of a clock: 3 gives 90 degrees and -3 wraps round to 270, with
        // 0 straight along the anchor's first axis.
        const uint32_t angle = uint32_t(int32_t(int8_t(s[o + 6]))) * 0x15550000u;
        const double radians = double(angle) / 4294967296.0 * 2.0 * 3.14159265358979323846;
        const vec3d v(std::cos(radians) * d, std::sin(radians) * d, 0);
        const vec3d at_point = vec3d_add(anchor->position, obj_transform_rotate(v, anchor->transform));
        const vec3d ahead = anchor->transform.axis(0);
        object.place_facing(at_point, vec3d_add(at_point, vec3d(ahead.x * 1000, ahead.y * 1000, ahead.z * 1000)));
        clear_target_and_goal(object);
        object.leader = object.escorted = head_handle(anchor);
        if (dynamic* full = as_full_dynamic(anchor)) set_target(object, full);
        // Stored after the target is set: every order's first step clears the
        // formation offset, and this one is the object's place in the formation.
        object.formation_offset = v;
        const objdef* def = object.definition();
        object.cruise_speed = def ? float(def->max_speed) : 0.0f;
        object.order = 3;
        object.state = 5;
        object.maneuver = 2;
        return;
    }
    default:
        return;
    }
}

}  // namespace

void script_init_object(region* r, dynamic* object) {
    ++mission_calls.init_object;
    mission_calls.last_object = object;
    if (!object) return;
    if (r) object->region = region_handle(r->index);
    object->flags &= ~object_active_from_start;
    const std::span<const uint8_t> s = script_of(object);
    const long block = script_find_objective_block(s);
    // Stored as offset plus one, so that 0 means none: a block at offset 0 gives 1.
    object->handler_start = block < 0 ? 0 : uint32_t(block + 1);
    // The listener index is built from handler_start, so the change has to mark it stale.
    ++object_lists_epoch;
    const long start = script_find_start(s);
    // A script without a whole start record still has its handlers by now; it is only not placed
    // or delayed.
    if (start < 0 || script_record_length(s, size_t(start)) < 6) return;
    // The cursor stands on the start record, so the first step moves to the record after it. It
    // must be set before place(), which may take that step itself.
    object->nav_cursor = uint32_t(start + 1);
    object->rebuild_countdown = script_i32(s, size_t(start) + 1);
    object->event_bits &= uint8_t(~script_run_nav_after_placement);
    place(r, *object, s, size_t(start));
    if (object->rebuild_countdown != 0)
        object->life = life_deactivated;
    else
        object->flags |= object_active_from_start;
}

void script_run_nav_order(dynamic& object) {
    if (object.nav_cursor == 0) return;
    const std::span<const uint8_t> s = script_of(&object);
    const long next = script_next_record(s, size_t(object.nav_cursor - 1));
    // Cleared at once, so that each early return leaves the list ended; it is set again only when
    // a record is there to follow.
    object.nav_cursor = 0;
    // A record that reaches past the script ends the list like its end record.
    if (next < 0 || s[size_t(next)] == script_code::nav_end || script_record_length(s, size_t(next)) == 0) return;
    const size_t at = size_t(next);
    // The cursor stays on the record now being carried out, and the next call steps from it. A
    // record whose target is missing gives no order but is still used up.
    object.nav_cursor = uint32_t(at + 1);
    switch (s[at]) {
    case script_code::circle:
        set_orbit(object, s, at + 1);
        return;
    case script_code::jump:
        if (object_head* to = script_resolve_target(&object, script_i16(s, at + 1)))
            order_fly_to(object, static_cast<object_core*>(to));
        return;
    case script_code::navigate_near: {
        // The old target and formation ties go first, so they are dropped even when the new target
        // cannot be found.
        set_target(object, nullptr);
        object.escorted = object.leader = object.goal = {};
        if (object_head* near = script_resolve_target(&object, script_i16(s, at + 3))) {
            order_fly_to(object, static_cast<object_core*>(near));
            // Written after the order, so that this state stands. The point is the target's
            // position now and does not follow it later.
            if (s[at + 5]) {
                object.landing_point = near->position;
                object.state = 15;
            }
        }
        return;
    }
    case script_code::navigate_on_planet: {
        float x, y;
        const uint32_t xb = uint32_t(script_i32(s, at + 7)), yb = uint32_t(script_i32(s, at + 11));
        std::memcpy(&x, &xb, 4);
        std::memcpy(&y, &yb, 4);
        script_navigate_on_planet(object, script_string(uint16_t(script_i16(s, at + 5))), x, y, script_i32(s, at + 15),
                                  script_i16(s, at + 19), s[at + 21] != 0, false);
        return;
    }
    case script_code::dock:
        if (dynamic* station = script_resolve_dynamic(&object, script_i16(s, at + 1)))
            order_dock(object, station, script_i32(s, at + 3), 0);
        return;
    case script_code::hyperjump:
        if (script_i16(s, at + 1) != region_count)
            order_goto_region(object, script_i16(s, at + 1));
        return;
    default:
        return;
    }
}

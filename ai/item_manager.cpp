// The on-foot item manager: items, ammunition and weapon handling.
// (The body animation, bones and saved state are in item_manager_body.cpp.)
#include "ai/item_manager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "render/render.h"

// When set, play_sound calls this in place of sound_play, with the finished file name and a null
// owner for the player's own sounds.
void (*item_sound_hook)(const char* name, dynamic* owner, int loudness) = nullptr;

namespace {

float fire_delay(const weapon_entry& w, int m) { return w.modes[m].mode_value3; }
float reload_time(const weapon_entry& w, int m) { return w.modes[m].mode_value4; }
// Keeps a mode inside the row's table. With mode_count 3, mode 5 becomes 2 and -1 becomes 0; a
// mode_count of 0 counts as 1, so the result is always a valid index.
int clamp_mode(const weapon_entry& w, int m) {
    return std::clamp(m, 0, std::clamp(int(w.mode_count), 1, weapon_mode_slots) - 1);
}

zrVector jitter(const zrVector& at, float x, float y, float z) {
    return zrVector(at.x + rand_float(2 * x) - x, at.y + rand_float(2 * y) - y, at.z + rand_float(2 * z) - z);
}

// The loose row a launcher mode fires (row 5 modes 2-3, row 21 every mode);
// -1 for any other mode.
int loose_row_of(int row, int m) {
    if (row == 5 && (m == 2 || m == 3)) return m == 2 ? 24 : 25;
    if (row == zrItemMgr::launcher_row) return 24 + m;
    return -1;
}

}  // namespace

// Never fails: a row out of range or absent from the table yields a shared empty entry, so callers
// can read the fields without a null check.
const weapon_entry& item_table_row(int row) {
    static const weapon_entry empty{};
    const weapon_entry* w = row >= 0 && row < zrItemMgr::rows ? weapon_row(row) : nullptr;
    return w ? *w : empty;
}

zrItemMgr::~zrItemMgr() {
    // Every row is unhung before the first model is deleted. The body itself goes last, and only
    // if this manager owns it.
    for (int row = 0; row < rows; ++row) unhang(row);
    for (int row = 0; row < rows; ++row) {
        delete view_models[row];
        delete body_models[row];
    }
    if (owns_body_) delete zrModel::fromHandle(body_);
}

void zrItemMgr::reset_state(int16_t* counts, bool sounds, int kind, dynamic* person) {
    // The caller's array is used in place, not copied. It must outlive the manager, and changes
    // made here show up in it.
    inventory = counts ? counts : own_inventory;
    plays_sounds = sounds;
    person_kind = kind;
    owner = person;
    hand = back_item = pending_item = -1;
    ready = enabled = true;
    busy = first_person = recoil_active = throwing = dying = dead = view_muzzle_taken = false;
    weapon_motion = 0;
    fire_timer = 0;
    holster_time = draw_time = 1.0f;
    posture = movement = animation = -1;
    death_variants = kind == 2 ? 1 : 4;
    device_mode = -1;
    std::memset(reserve, 0, sizeof reserve);
    std::memset(loaded, 0, sizeof loaded);
    std::memset(mode, 0, sizeof mode);
    reserve[headgear_row][0] = 120;
}

void zrItemMgr::init(int16_t* counts, bool sounds, int kind, dynamic* person) {
    reset_state(counts, sounds, kind, person);
    for (int row = 0; row < rows; ++row) {
        // The old models are unhung and deleted first, so init can run again on a manager already
        // in use.
        unhang(row);
        delete view_models[row];
        delete body_models[row];
        view_models[row] = body_models[row] = nullptr;
        std::string file = item_table_row(row).name;
        if (row == jetpack_row) file = kind == 2 ? "jetpack2.3d" : kind == 1 ? "jetpack.3d" : "jetpack3.3d";
        model_files[row] = file;
        // The view model waits until the row is first taken in hand: most
        // people never hold most rows.
        if (!file.empty()) body_models[row] = new zrModel(file.c_str());
    }
    // It pointed into view_models, whose entries have just been deleted.
    view_model = nullptr;
}

// Creates the model on first use and keeps it for later calls. Null for a row out of range or one
// without a file name.
zrModel* zrItemMgr::view_model_of(int row) {
    if (row < 0 || row >= rows) return nullptr;
    if (!view_models[row] && !model_files[row].empty()) view_models[row] = new zrModel(model_files[row].c_str());
    return view_models[row];
}

int zrItemMgr::inventory_count(int item_id) const {
    return inventory && item_id >= 0 && item_id < inventory_size ? inventory[item_id] : 0;
}

void zrItemMgr::add_inventory(int item_id, int change) {
    if (!inventory || item_id < 0 || item_id >= inventory_size) return;
    // Stops at the 16-bit limits instead of wrapping round.
    inventory[item_id] = int16_t(std::clamp(inventory[item_id] + change, -32768, 32767));
}

bool zrItemMgr::has_item(int item) const {
    // Lets select_item accept -1 as a request to empty the hand.
    if (item == -1) return true;
    if (item < 0 || item >= rows || !weapon_row(item)) return false;  // a row the table lacks is never carried
    if (inventory_count(item_table_row(item).item) != 0) return true;
    if (!is_loose(item)) return false;
    // refill_row moves loose items out of the inventory into the reserve, so an inventory count of
    // 0 does not yet mean there are none.
    if (reserve[item][0] > 0) return true;
    // Rounds of it sitting in a launcher mode that fires them.
    const int m = item - 24;
    if (m < modes && (reserve[launcher_row][m] > 0 || loaded[launcher_row][m] > 0)) return true;
    if (item == 24 || item == 25) {
        const int m5 = item == 24 ? 2 : 3;
        if (reserve[5][m5] > 0 || loaded[5][m5] > 0) return true;
    }
    return false;
}

int zrItemMgr::item_count(int item, int m) const {
    if (item < 0 || item >= rows || m < 0 || m >= modes) return 0;
    // Loose rows are never loaded: reload leaves them in the reserve, and fire takes them from
    // there.
    return is_loose(item) ? reserve[item][m] : loaded[item][m];
}

// -1 means the question does not apply: bad index, unlimited ammunition or a mode without a
// magazine size. Otherwise whole magazines in reserve plus those in the inventory: 70 rounds at 30
// each with 2 carried gives 2 + 2 = 4.
int zrItemMgr::magazines_left(int item, int m) const {
    // Rows 0..36 only (37 would index past the table).
    if (item < 0 || item >= rows || m < 0 || m >= modes) return -1;
    const weapon_entry& w = item_table_row(item);
    const int size = w.modes[m].rounds_per_item;
    if (reserve[item][m] == infinite || size == 0) return -1;
    // Launcher modes count their loose row instead: row 5 mode 2 reads row 24, mode 3 reads row
    // 25.
    if (item == 5 && m > 1) return reserve[m + 22][0];
    if (item == launcher_row) return m + 24 < rows ? reserve[m + 24][0] : 0;
    if (is_loose(item)) return reserve[item][m];
    const int left = reserve[item][m] / size + inventory_count(w.modes[m].ammo_item);
    return left < 1 ? 0 : left;
}

bool zrItemMgr::select_item(int item) {
    // True here means only that there is nothing to do now. A request made while disabled or busy
    // is dropped, not queued, so the caller must check the hand to see what it got.
    if (!enabled || busy || item == hand) return true;
    if (item < -1 || item >= rows || !has_item(item)) return false;
    pending_item = item;
    busy = ready = false;
    // Returns whole magazines to the inventory, where every row using the same ammunition can draw
    // on them, before the new item takes its own below.
    refill(true, true);
    // With an empty hand the item is drawn at once. Otherwise the held one is lowered first, and
    // update calls select_item again with pending_item when the hand is free. A newer request
    // during the lowering just replaces pending_item.
    if (hand < 0) {
        hand = item;
        view_model = view_model_of(item);
        play_sound(item, 2);
        weapon_motion = 2;
        offset.moveTo(rest_position, draw_time);
        const weapon_entry& w = item_table_row(item);
        fire_timer = fire_delay(w, clamp_mode(w, mode[item]));
        refill(false, false);
        reload(item, mode[item], false);
        // reload may just have started motion 5 and cleared ready. Loose items need no loading, so
        // that is cancelled and they can be armed immediately.
        if (is_loose(item)) {
            weapon_motion = 0;
            ready = true;
        }
        select_animation();
    } else if (weapon_motion != 1) {
        play_sound(hand, 3);
        weapon_motion = 1;
        offset.moveTo(holster_position, holster_time);
    }
    return true;
}

void zrItemMgr::next_fire_mode() {
    if (!ready || hand < 0) return;
    const weapon_entry& w = item_table_row(hand);
    if (w.mode_count <= 1) return;
    set_fire_mode((mode[hand] + 1) % std::min(int(w.mode_count), int(modes)));
}

void zrItemMgr::set_fire_mode(int m) {
    if (hand < 0) return;
    const weapon_entry& w = item_table_row(hand);
    m = clamp_mode(w, m);
    mode[hand] = m;
    play_sound(hand, 4);
    fire_timer = fire_delay(w, m);
    if (hand == 5 && (m == 2 || m == 3)) {
        // The round of the other launcher mode goes back to its loose row.
        const int other = m == 2 ? 3 : 2;
        // Must happen before the reload below, which takes a round from the new mode's loose row.
        if (reserve[5][other] > 0) {
            --reserve[5][other];
            ++reserve[other == 2 ? 24 : 25][0];
        }
    }
    reload(hand, m, false);
}

void zrItemMgr::reload(int item, int m, bool force) {
    if (item < 0 || item >= rows || m < 0 || m >= modes) return;
    if (loaded[item][m] > 0 && !force) return;
    const int loose = loose_row_of(item, item == launcher_row ? mode[item] : m);
    // Launcher modes take a single round from the loose row into their reserve, and the code below
    // then loads it like any other.
    if (loose >= 0 && loose < rows && reserve[loose][0] > 0) {
        const int into = item == launcher_row ? mode[item] : m;
        --reserve[loose][0];
        ++reserve[item][into];
    }
    if (reserve[item][m] < 1) return;
    offset.moveTo(holster_position, 0.2f);
    // Starts the chain 5, 6, 7, 2 that update runs; firing is possible again only at its end. The
    // counters move now, not when the motion finishes. With 10 rounds left and magazines of 30,
    // all 10 are loaded and the reserve drops to 0.
    weapon_motion = 5;
    ready = false;
    if (is_loose(item)) return;
    const int g = std::min(int(item_table_row(item).modes[m].rounds_per_item), reserve[item][m]);
    if (g <= 0) return;
    loaded[item][m] += g;
    reserve[item][m] -= g;
}

// Returns the mode's ammunition item, -1 for a mode that needs none, or 0 when nothing was fired.
// `shots` and `spread` are optional and stay untouched when the result is 0.
int zrItemMgr::fire(int fire_mode, int* shots, float* spread) {
    if (hand < 0 || !enabled || busy || !ready || recoil_active) return 0;
    if (weapon_motion != 0 && !is_loose(hand)) return 0;
    const int row = hand;
    const weapon_entry& w = item_table_row(row);
    const int m = fire_mode < 0 ? clamp_mode(w, mode[row]) : clamp_mode(w, fire_mode);
    offset.moveTo(jitter(recoil_position, 0.05f, 0.05f, 0.05f), 0);
    weapon_motion = 4;
    take_view_muzzle();
    // Set before the ammunition check, so an empty weapon also waits out its fire delay before it
    // clicks again.
    set_busy(true);
    throw_tick = 0.5f;
    fire_timer = fire_delay(w, m);
    const int projectile = w.modes[m].ammo_item;
    if (projectile == -1) {
        // Needs no ammunition: never runs out.
        reserve[row][m] = infinite;
    } else if (row != wrist_row) {
        int32_t& counter = is_loose(row) ? reserve[row][m] : loaded[row][m];
        if (counter < 1) {
            play_sound(row, 5);
            return 0;
        }
        --counter;
    }
    play_sound(row, 0);
    if (shots) *shots = w.modes[m].mode_value7;
    if (spread) *spread = w.modes[m].mode_value8;
    return projectile;
}

// Keeps the muzzle as it was at the moment of firing, whatever the weapon does afterwards. The
// flag stays false without a first-person view, a view model or a gun tag, so test it before using
// the points.
void zrItemMgr::take_view_muzzle() {
    view_muzzle_taken = false;
    if (!first_person || !view_model) return;
    // The view model is placed by the offset before the eye; its tag comes
    // out in the eye's frame as every object's tags come out in its own.
    view_model->setPosition(offset);
    vec3d a, b;
    if (!model_tag_vectors(view_model, a, b, TAG_GUN, node_matrix(*view_model))) return;
    view_muzzle = a;
    view_muzzle_ahead = b;
    view_muzzle_taken = true;
}

// For ordinary weapons this only sets the flag, which update clears after the fire delay. For a
// loose item true arms it and false throws it; false without a prior true does nothing.
void zrItemMgr::set_busy(bool flag) {
    if (hand < 0 || !is_loose(hand)) {
        busy = flag;
        return;
    }
    if (flag) {
        busy = true;  // the armed item ticks until it is thrown
        return;
    }
    if (!busy) return;
    const int row = hand;
    const weapon_entry& w = item_table_row(row);
    play_sound(row, 4);
    fire_timer = fire_delay(w, clamp_mode(w, mode[row]));
    offset.moveTo(rest_position, fire_timer);
    throwing = true;
    animation = -1;
    select_animation();
    busy = false;
    // fire already took the thrown item off the reserve, so this sees what is left. The empty hand
    // is set directly, without the lowering motion.
    if (!has_item(row)) {
        // The last one left the hand.
        pending_item = -1;
        hand = -1;
        view_model = nullptr;
        weapon_motion = 0;
        ready = true;
    }
}

// With `pack`, whole magazines go from the reserve to the inventory and the odd rounds stay: 70 at
// 30 each returns 2 and keeps 10. Without it, magazines are drawn as far as max_rounds allows.
void zrItemMgr::refill_row(int row, bool pack, bool only_hand) {
    const weapon_entry& w = item_table_row(row);
    if (is_loose(row)) {
        const int id = w.modes[0].ammo_item;
        // Loose items move wholly into the reserve whatever `pack` says, and never move back.
        const int n = inventory_count(id);
        if (n > 0) {
            reserve[row][0] += n;
            add_inventory(id, -n);
        }
        return;
    }
    for (int m = 0; m < modes; ++m) {
        // Launcher rounds return to their loose row when packing. They are not drawn here; reload
        // does that.
        if (loose_row_of(row, m) >= 0) {
            if (pack && reserve[row][m] > 0) {
                --reserve[row][m];
                ++reserve[loose_row_of(row, m)][0];
            }
            continue;
        }
        const weapon_mode& md = w.modes[m];
        const int g = md.rounds_per_item;
        // Also keeps a magazine size of 0 away from the divisions below.
        if (md.ammo_item < 0 || g <= 0 || reserve[row][m] < 0) continue;
        if (pack) {
            add_inventory(md.ammo_item, reserve[row][m] / g);
            reserve[row][m] %= g;
            continue;
        }
        const int room = md.max_rounds - reserve[row][m];
        int n = std::min(inventory_count(md.ammo_item), room > 0 ? room / g : 0);
        // The item in hand may take one magazine that does not quite fit. With max_rounds 90, 70
        // in reserve and magazines of 30, room is 20, so room / g is 0, yet one is drawn.
        if (room > 0 && room < g && only_hand) n = std::min(1, inventory_count(md.ammo_item));
        if (n <= 0) continue;
        // The odd rounds are set aside so that the limit applies to whole magazines only. In the
        // case above 70 splits into 60 and 10, 60 + 30 = 90 passes the limit, and the reserve ends
        // at 100.
        const int remainder = reserve[row][m] % g;
        reserve[row][m] -= remainder;
        reserve[row][m] += n * g;
        add_inventory(md.ammo_item, -n);
        reserve[row][m] = std::min(reserve[row][m], std::max(0, int(md.max_rounds)));
        reserve[row][m] += remainder;
    }
}

void zrItemMgr::refill(bool pack, bool all) {
    if (all) {
        for (int row = 0; row < rows; ++row) refill_row(row, pack, false);
    } else if (hand >= 0) {
        refill_row(hand, pack, true);
    }
}

void zrItemMgr::add_rounds(int item, int m, int count) {
    if (item < 0 || item >= rows || m < 0 || m >= modes) return;
    // An unlimited reserve is left alone, since adding to the marker value would destroy it. A
    // negative count takes rounds away, down to 0.
    if (reserve[item][m] != infinite) reserve[item][m] = std::clamp(reserve[item][m] + count, 0, 1 << 24);
    refill(false, true);
}

const char* zrItemMgr::mode_name() const {
    if (hand < 0) return nullptr;
    const weapon_entry& w = item_table_row(hand);
    return w.modes[clamp_mode(w, mode[hand])].mode_name;
}

void zrItemMgr::play_sound(int item, int slot) {
    if (!plays_sounds || item < 0 || item >= rows || slot < 0 || slot > 5) return;
    const weapon_entry& w = item_table_row(item);
    char name[40];
    // The whole field is copied and a zero added, as a name may fill it completely. The buffer
    // must stay longer than the field.
    std::memcpy(name, w.sounds[slot], sizeof w.sounds[slot]);
    name[sizeof w.sounds[slot]] = 0;
    if (!name[0]) return;
    int loudness = 0;
    // A name may carry its loudness: "shot@3" plays "shot" at loudness 3.
    if (char* at = std::strchr(name, '@')) {
        loudness = std::atoi(at + 1);
        *at = 0;
    }
    std::string file = name;
    // Slots 0 and 1 have one file per fire mode, numbered from 1: "shot" in mode 1 becomes
    // "shot2.wav".
    if ((slot == 0 || slot == 1) && item >= 5 && w.mode_count >= 2)
        file += std::to_string(clamp_mode(w, mode[item]) + 1) + ".wav";
    else
        file += ".wav";
    // The player's own sounds play without position and loudness.
    const bool own = owner && owner == dynamics_player_craft();
    dynamic* at_owner = own ? nullptr : owner;
    if (own) loudness = 0;
    if (item_sound_hook) item_sound_hook(file.c_str(), at_owner, loudness);
    else sound_play(file.c_str(), nullptr, at_owner, 0.0f, 1.0f, loudness);
}

void zrItemMgr::update(float seconds) {
    if (dead) return;
    if (zrModel* body = body_model(); body && animation >= 0) {
        const int length = body->getAnimationLength(animation);
        const int frame = body->getFrame(true);
        if (posture == 3 && frame >= length - 1) set_posture(0);
        else if (posture == 8 && frame >= length - 1) set_posture(2);
        // Ends one frame earlier than the other checks: of 30 frames a throw ends at frame 28, a
        // death at 29.
        if (throwing && frame >= length - 2) {
            animation = -1;
            throwing = false;
            select_animation();
        }
        if (dying && frame >= length - 1) {
            animation = -1;
            dying = false;
            // Every later update returns at its first line, so the body keeps its last pose.
            dead = true;
            return;
        }
    }
    if (zrModel* body = body_model()) body->updateTransforms(seconds);

    if (enabled && hand >= 0) {
        const weapon_entry& w = item_table_row(hand);
        const int m = clamp_mode(w, mode[hand]);
        if (offset.done) {
            // Each motion hands over to the next once the offset has arrived. A reload runs 5, 6,
            // 7, 2 and then 0, taking reload_time plus 0.2 s at either end, so 2.4 s for a
            // reload_time of 2, with its sound at the start of motion 7, halfway.
            switch (weapon_motion) {
            case 1:
                // The hand must be empty before select_item, which would otherwise start lowering
                // again. A pending -1 then equals the hand and ends there.
                hand = -1;
                view_model = nullptr;
                weapon_motion = 0;
                select_animation();
                select_item(pending_item);
                break;
            case 2:
                ready = true;
                weapon_motion = 0;
                select_animation();
                break;
            case 4:
                weapon_motion = 0;
                offset.moveTo(rest_position, 0.2f);
                break;
            case 0:
                offset.moveTo(jitter(rest_position, 0.02f, 0.01f, 0.01f), 3.0f + rand_float(5.0f));
                break;
            case 5:
                weapon_motion = 6;
                offset.moveTo(rest_position, reload_time(w, m) * 0.5f);
                break;
            case 6:
                weapon_motion = 7;
                play_sound(hand, 1);
                offset.moveTo(rest_position, reload_time(w, m) * 0.5f);
                break;
            case 7:
                weapon_motion = 2;
                offset.moveTo(rest_position, 0.2f);
                // Tops the reserve up again from the inventory after reload took a magazine from
                // it.
                refill(false, false);
                break;
            default:
                break;
            }
        }
        offset.step(seconds);
        // In the first-person view the view model follows the offset.
        if (first_person && view_model) view_model->setPosition(offset);
        if (busy && hand >= 0) {
            // Read again because motion 1 above may have put another item in hand, which leaves
            // `w` and `m` describing the old one.
            const weapon_entry& held = item_table_row(hand);
            if (is_loose(hand)) {
                // An armed item repeats its sound every half second and stays busy until
                // set_busy(false) throws it.
                throw_tick -= seconds;
                if (throw_tick <= 0) {
                    throw_tick = 0.5f;
                    play_sound(hand, 0);
                }
            } else {
                fire_timer -= seconds;
                if (fire_timer <= 0) {
                    fire_timer = fire_delay(held, clamp_mode(held, mode[hand]));
                    busy = false;
                }
            }
        }
    }
    if (recoil_timer > 0) recoil_timer = std::max(0.0f, recoil_timer - seconds);
    // fire refuses while this is set, so a running recoil timer holds back the next shot even when
    // the weapon is no longer busy.
    recoil_active = recoil_timer > 0;
    attach_to_bones();
}

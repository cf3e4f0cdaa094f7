// The on-foot item manager's body side: the animation chosen from posture,
// movement and the item in hand, the death animation, the item models on the
// body's bones, and the saved state.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/item_manager.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "player/player.h"
#include "render/render.h"

namespace {

// A suffix counts as absent when the text is empty or begins with '0', so a table entry of "0"
// adds nothing to the animation name.
bool suffix_none(const char* text) { return !text[0] || text[0] == '0'; }

// These rows, and empty hands, stand with the "Idle" name; every other row in hand stands with
// "Ready".
bool throw_or_idle_hands(int row) { return row < 0 || zrItemMgr::is_loose(row) || zrItemMgr::is_equipment(row); }

// In these postures (jump, float, swim, prone dive) the movement does not change the name and no
// item suffix is added.
bool still_posture(int p) { return p == 3 || p == 4 || p == 5 || p == 8; }

// The name of the posture and movement, before any item suffix.
std::string base_name(int p, int m, int hand_row) {
    // Indexed by posture, so the order must match the posture numbers. Posture 6 has no name here
    // because select_animation looks up death_animation for it instead.
    static const char* const postures[] = {"Stand", "Crouch", "Prone", "Jump", "Float", "Swim", "", "Fly", "ProneDive"};
    static const char* const moves[] = {"", "Walk", "WalkLeft", "WalkRight", "WalkBack"};
    // Running drops the posture: a crouched person with movement 5 gets plain "Run". In a still
    // posture the result is empty, and animation_names then adds nothing for that try.
    if (m == 5 || m == 6) return still_posture(p) ? "" : (m == 5 ? "Run" : "RunBack");
    std::string name = p >= 0 && p <= 8 ? postures[p] : "";
    if (still_posture(p)) return name;
    if (m == 0) return name + (throw_or_idle_hands(hand_row) ? "Idle" : "Ready");
    // Walking upright uses the bare move name, other postures put theirs in front: posture 0 with
    // movement 2 gives "WalkLeft", posture 1 gives "CrouchWalkLeft".
    if (m >= 1 && m <= 4) return name == "Stand" ? moves[m] : name + moves[m];
    return name;
}

}  // namespace

// Builds the candidates from most to least specific. With empty hands, posture 1 and movement 4
// the list is "CrouchWalkBack", "CrouchWalk". A throw overrides movement and item and has exactly
// one name, with every posture but 1 and 2 treated as standing.
std::vector<std::string> zrItemMgr::animation_names(int p, int m, int hand_row, bool throwing) {
    if (p < 0) p = 0;
    if (m < 0) m = 0;
    if (throwing) return {std::string(p == 1 ? "Crouch" : p == 2 ? "Prone" : "Stand") + "GrenadeThrow"};
    std::vector<std::string> names;
    const bool suffixed = hand_row >= 0 && hand_row < rows && !still_posture(p);
    const weapon_entry& w = item_table_row(hand_row);
    // Two rounds are enough: movement 6 falls back to 5 and 4 to 1, and neither 5 nor 1 has a
    // fallback of its own.
    for (int tries = 0; tries < 2; ++tries) {
        const std::string name = base_name(p, m, hand_row);
        if (!name.empty()) {
            // The text2 variant is tried before the text1 one. When text1 is present it replaces
            // the bare name, so the unsuffixed name is not a candidate for that item.
            if (suffixed && !suffix_none(w.text2)) names.push_back(name + w.text2);
            names.push_back(suffixed && !suffix_none(w.text1) ? name + w.text1 : name);
        }
        // The fallback: running back as running, walking back as walking.
        const int fallback = m == 6 ? 5 : m == 4 ? 1 : m;
        if (fallback == m) break;
        m = fallback;
    }
    return names;
}

zrModel* zrItemMgr::body_model() const { return zrModel::fromHandle(body_); }

// Changing the body must first take the items off the old bones, while their handles are still
// recorded and before an owned body is deleted. Passing the model already set skips both steps and
// only changes the ownership, which release_manager relies on.
void zrItemMgr::set_model(zrModel* body, bool owned) {
    if (body_model() != body) {
        for (int row = 0; row < rows; ++row) unhang(row);
        if (owns_body_) delete body_model();
    }
    body_ = body ? body->handle() : platform::handle32{};
    owns_body_ = body && owned;
    // The bones are looked up once here: the manager re-hangs its items
    // every tick, and a walk of the tree for each would cost most of it.
    static const char* const bone_names[bone_slots] = {"~Headgear", "~wristlaser", "~rholsterhip",
                                                       "~weaponback", "~itemback", "~rweapon"};
    // A bone the body lacks gets an empty handle; bone() then returns null and hang() does nothing
    // for that slot, so bodies without some bones still work.
    for (int slot = 0; slot < bone_slots; ++slot) {
        zrModel* node = body ? body->findNode(bone_names[slot]) : nullptr;
        bones_[slot] = node ? node->handle() : platform::handle32{};
    }
    // Animation indices belong to one model. Resetting to -1 makes the next select_animation start
    // the animation even if the new body gives the same index.
    animation = -1;
}

void zrItemMgr::play_animation(int index) {
    zrModel* body = body_model();
    if (!body) return;
    // Jump, dive, throw and death play through once; the rest repeat. The flags must be up to date
    // before this call, so select_animation sets `dying` first.
    const bool once = posture == 3 || posture == 8 || throwing || dying;
    body->setAnimation(index, once ? 0 : 1);
    body->setAnimationFrame(dying ? 2 : 0);
}

// Posture 6 is the death posture and is final here: once it is set, neither this method nor
// set_movement changes anything, and both just return the current animation.
int zrItemMgr::set_posture(int p) {
    if (posture == 6 || posture == p) return animation;
    posture = p;
    // Set directly because set_movement refuses changes once the posture is 6.
    if (p == 6) movement = 7;
    return select_animation();
}

int zrItemMgr::set_movement(int m) {
    if (posture == 6 || movement == m) return animation;
    movement = m;
    return select_animation();
}

// Returns the animation in effect: the one just found, or the previous one when no candidate
// exists in the body, so a missing name leaves the person in the last pose. After death has
// finished it returns -1 and touches nothing.
int zrItemMgr::select_animation() {
    if (dead) return -1;
    zrModel* body = body_model();
    int found = -1;
    if (posture == 6) {
        // The death animation is looked up until it is found once. Without a body, or without that
        // name in it, `dying` stays false and a later call looks again.
        if (dying) return animation;
        found = body ? body->findAnimation(death_animation.c_str()) : -1;
        if (found >= 0) dying = true;
    } else if (body) {
        for (const std::string& name : animation_names(posture, movement, hand, throwing)) {
            found = body->findAnimation(name.c_str());
            if (found >= 0) break;
        }
    }
    // Restarting only on a change lets a repeated call with the same state run on without jumping
    // back to the first frame. The items are re-hung at the same time.
    if (found >= 0 && found != animation) {
        animation = found;
        play_animation(found);
        attach_to_bones();
    }
    return found >= 0 ? found : animation;
}

// Picks the name at random among the first death_variants names, then lets the posture overrule
// it. With 2 variants a standing person gets "Die1" or "Die2", but a prone one still gets "Die4".
// The random number is drawn in either case. Returns whether the death animation could be started.
bool zrItemMgr::start_death_animation() {
    static const char* const names[] = {"Die1", "Die2", "Die3", "Die4"};
    const int variants = std::clamp(death_variants, 1, 4);
    const char* name = names[crt::rand() % variants];
    switch (posture) {
    case 3:
    case 8:
    case 2: name = "Die4"; break;
    case 1: name = "Die3"; break;
    case 4:
    case 5: name = "Die1"; break;
    case 7:
        if (person_kind == 2) name = "Die1";
        break;
    default: break;
    }
    // The name must be stored before set_posture(6), which looks it up at once. A second call
    // while already in posture 6 keeps the first choice.
    if (posture != 6) death_animation = name;
    set_posture(6);
    return dying;
}

// ---- bones ----------------------------------------------------------------------

void zrItemMgr::unhang(int row) {
    // The record is cleared even when the bone no longer exists, as after the body has been
    // deleted, so the row can be hung again on another body.
    if (row < 0 || row >= rows || !hung_on_[row]) return;
    if (zrModel* node = zrModel::fromHandle(hung_on_[row]); node && body_models[row]) node->detachChild(body_models[row]);
    hung_on_[row] = {};
}

zrModel* zrItemMgr::bone(int slot) const {
    return body_model() && bones_[slot] ? zrModel::fromHandle(bones_[slot]) : nullptr;
}

void zrItemMgr::unhang_bone(int slot) {
    zrModel* node = bone(slot);
    if (!node) return;
    for (int row = 0; row < rows; ++row)
        if (hung_on_[row] == node->handle()) unhang(row);
}

// Keeps two rules: a bone holds at most one item and an item hangs on at most one bone. Whatever
// was on the bone comes off, and the item leaves its former place, for example the hand when it
// goes to the back. An item already on this bone returns early and keeps its position.
void zrItemMgr::hang(int slot, int row, const zrVector& at) {
    zrModel* node = bone(slot);
    if (!node || !body_models[row]) return;
    if (hung_on_[row] == node->handle()) return;
    unhang_bone(slot);
    unhang(row);
    body_models[row]->setPosition(at);
    node->attachChild(body_models[row]);
    hung_on_[row] = node->handle();
}

// Brings the hung models in line with the items owned and in hand. It may be called at any time,
// since items already in place are left alone. The hand comes last, so a weapon just drawn moves
// there from the hip or back.
void zrItemMgr::attach_to_bones() {
    zrModel* body = body_model();
    if (!body) return;
    auto bone_holds = [&](int slot) {
        const zrModel* node = bone(slot);
        if (!node) return false;
        for (int row = 0; row < rows; ++row)
            if (hung_on_[row] == node->handle()) return true;
        return false;
    };
    const zrVector origin(0, 0, 0);

    if (device_mode != -1) hang(bone_headgear, headgear_row, origin);
    else unhang_bone(bone_headgear);

    if (has_item(wrist_row)) hang(bone_wrist, wrist_row, origin);
    else unhang_bone(bone_wrist);

    // A side arm in hand leaves the hip empty, even if the person owns another one. Otherwise the
    // hip keeps what it holds, or takes the owned side arm with the lowest row.
    if (is_side_arm(hand)) {
        unhang_bone(bone_hip);
        if (body_models[hand]) body_models[hand]->setPosition(origin);
    } else if (!bone_holds(bone_hip)) {
        for (int row = 1; row <= 4; ++row) {
            if (!has_item(row)) continue;
            hang(bone_hip, row, zrVector(0.01f, 0, 0));
            break;
        }
    }

    // The back shows the owned long weapon with the highest row that is not in hand: with rows 8,
    // 12 and 20 owned and 20 in hand, it is 12.
    int spare = -1;
    for (int row = 23; row >= 5 && spare < 0; --row)
        if (row != hand && has_item(row)) spare = row;
    if (spare < 0) {
        unhang_bone(bone_back_weapon);
        back_item = -1;
    } else if (spare != back_item || !bone_holds(bone_back_weapon)) {
        // The place on the back starts from the view model's position, if that is loaded, and is
        // lowered for what is worn beneath. With "jetpack3.3d" a y of 0.10 becomes -0.05. Only
        // with nothing on the back is z set to 0.
        back_item = spare;
        zrVector at;
        if (view_models[spare]) view_models[spare]->getPosition(&at);
        if (has_item(jetpack_row)) {
            const std::string& jet = model_files[jetpack_row];
            at.y -= jet == "jetpack.3d" || jet == "jetpack2.3d" ? 0.05f : jet == "jetpack3.3d" ? 0.15f : 0.01f;
        } else if (has_item(backpack_row)) {
            at.y -= 0.05f;
        } else {
            at.z = 0;
        }
        at.w = 0;
        hang(bone_back_weapon, spare, at);
        if (body_models[spare]) body_models[spare]->setRotation(origin);
    }

    if (has_item(jetpack_row)) {
        if (!bone_holds(bone_back_item)) hang(bone_back_item, jetpack_row, origin);
    } else {
        // The jetpack comes off before the backpack is considered, because both use the same bone
        // and the backpack is hung only when that bone is free.
        unhang(jetpack_row);
        if (has_item(backpack_row)) {
            if (!bone_holds(bone_back_item)) hang(bone_back_item, backpack_row, origin);
        } else {
            unhang(backpack_row);
        }
    }

    // The wrist item has its own bone and equipment is not shown in the hand. Loose items need a
    // remaining count, so the hand is emptied when the last one is gone.
    if (hand >= 0 && hand != wrist_row && !is_equipment(hand) && (!is_loose(hand) || has_item(hand)))
        hang(bone_hand, hand, origin);
    else
        unhang_bone(bone_hand);
}

// ---- saved state ------------------------------------------------------------------

namespace {

// The block after the reserve entries: items 3 to 18.
constexpr size_t fixed_bytes = 4 + 4 + 4 * 4 + 4 + 4 + 6 + 4 + 4;
// The sum must follow the fields that save writes after the entries: variants and hand, four
// floats, movement and posture, six flags, animation and motion. load uses it to test the length
// before reading, so a new field has to be added in all three places.
static_assert(fixed_bytes == 46);

}  // namespace

void zrItemMgr::save(byte_writer& out) const {
    // The rounds in a magazine go with the reserve (the block has no field
    // for them); loading puts a magazine back into the item in hand.
    int32_t total[rows][modes];
    int16_t n = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < modes; ++c) {
            // A reserve of 60 with 30 loaded is saved as 90. The infinite mark is kept as it is,
            // since -999 + 30 would be -969, which load rejects as a negative count. For loose
            // items the reserve alone is the count.
            total[r][c] = reserve[r][c] == infinite || is_loose(r) ? reserve[r][c] : reserve[r][c] + loaded[r][c];
            if (total[r][c] != 0) ++n;
        }
    // Only entries other than zero are written, and the loop below must skip by the same test that
    // counted them here. At most 37 * 4 = 148 entries fit easily in an int16.
    out.i16(n);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < modes; ++c) {
            if (total[r][c] == 0) continue;
            out.i16(int16_t(r));
            out.i16(int16_t(c));
            out.i32(total[r][c]);
        }
    out.i32(death_variants);
    out.i32(hand);
    out.f32(device_timer);
    out.f32(holster_time);
    out.f32(draw_time);
    out.f32(recoil_timer);
    out.i32(movement);
    out.i32(posture);
    out.u8(recoil_active);
    out.u8(throwing);
    out.u8(busy);
    out.u8(dying);
    out.u8(dead);
    out.u8(enabled);
    out.i32(animation);
    out.i32(weapon_motion);
}

void zrItemMgr::save_default(byte_writer& out) {
    // The state alone: the block holds nothing of the item models.
    zrItemMgr fresh;
    fresh.reset_state(nullptr, false, 0, nullptr);
    fresh.save(out);
}

// Reads everything into locals, checks it, and only then stores it, which is what keeps a damaged
// block from leaving a half-loaded manager.
bool zrItemMgr::load(byte_reader& in, std::string& error) {
    std::memset(reserve, 0, sizeof reserve);
    const int n = in.i16();
    // An entry takes 8 bytes (two int16 and one int32), so 3 entries need 24 + 46 = 70 bytes still
    // to come. Negative counts are refused before the cast to size_t could turn them into huge
    // ones.
    if (!in.ok() || n < 0 || n > rows * modes || size_t(n) * 8 + fixed_bytes > in.remaining()) {
        error = "item manager: " + std::to_string(n) + " reserve entries do not fit the block";
        return false;
    }
    int32_t values[rows][modes] = {};
    for (int i = 0; i < n; ++i) {
        const int r = in.i16(), c = in.i16();
        const int32_t v = in.i32();
        if (r < 0 || r >= rows || c < 0 || c >= modes) {
            error = "item manager: reserve entry " + std::to_string(r) + "," + std::to_string(c) + " out of range";
            return false;
        }
        // The same bound as add_rounds keeps: a larger count would overflow
        // the counters that later add to it.
        if (v != infinite && (v < 0 || v > (1 << 24))) {
            error = "item manager: reserve entry " + std::to_string(r) + "," + std::to_string(c) + " holds " +
                    std::to_string(v) + " rounds";
            return false;
        }
        // Should a row and mode appear twice, the later entry wins; they are not added up.
        values[r][c] = v;
    }
    // The reads must stay in the order in which save writes; the declarators on one line are
    // evaluated from left to right.
    const int32_t variants = in.i32(), current = in.i32();
    const float device = in.f32(), holster = in.f32(), draw = in.f32(), recoil = in.f32();
    const int32_t move = in.i32(), post = in.i32();
    uint8_t flags[6];
    for (uint8_t& f : flags) f = in.u8();
    const int32_t anim = in.i32(), motion = in.i32();
    if (!in.ok()) {
        error = "item manager: block cut short";
        return false;
    }
    // Holds the name of the first field that fails. The animation index can be checked only
    // against a body model, so without one any index from -1 up is accepted.
    const char* bad = nullptr;
    if (variants < 1 || variants > 4) bad = "death variants";
    else if (current < -1 || current >= rows) bad = "current item";
    else if (!std::isfinite(device) || !std::isfinite(holster) || !std::isfinite(draw) || !std::isfinite(recoil) ||
             holster < 0 || draw < 0)
        bad = "timer";
    else if (move < -1 || move > 7) bad = "movement";
    else if (post < -1 || post > 8) bad = "posture";
    else if (motion < 0 || motion > 7 || motion == 3) bad = "weapon motion";
    else if (anim < -1 || (anim >= 0 && body_model() && !body_model()->getAnimationName(anim))) bad = "animation";
    if (bad) {
        error = std::string("item manager: bad ") + bad;
        return false;
    }
    std::memcpy(reserve, values, sizeof reserve);
    // The saved totals already contain the loaded rounds, so old magazines must be emptied or
    // their rounds would count twice.
    std::memset(loaded, 0, sizeof loaded);
    death_variants = variants;
    hand = current;
    view_model = view_model_of(hand);
    device_timer = device;
    holster_time = holster;
    draw_time = draw;
    recoil_timer = recoil;
    movement = move;
    posture = post;
    recoil_active = flags[0];
    throwing = flags[1];
    busy = flags[2];
    dying = flags[3];
    dead = flags[4];
    enabled = flags[5];
    animation = anim;
    weapon_motion = motion;
    if (hand >= 0 && !is_loose(hand)) {
        // The magazine of the item in hand, saved with its reserve.
        const int m = mode[hand];
        // Moves one magazine out of the total: 90 saved rounds with 30 per item become 30 loaded
        // and 60 in reserve, while 12 rounds would all be loaded. For an infinite reserve the
        // minimum is -999, so nothing is moved and the mark survives. Other rows keep all their
        // rounds in reserve.
        const int g = std::min(int(item_table_row(hand).modes[m].rounds_per_item), reserve[hand][m]);
        if (g > 0) {
            loaded[hand][m] = g;
            reserve[hand][m] -= g;
        }
    }
    // Starts the saved animation directly, because select_animation would see the index as
    // unchanged and not play it. It begins at frame 0, also for a death.
    if (animation >= 0) {
        zrModel* body = body_model();
        if (body) {
            const bool once = posture == 3 || posture == 8 || throwing || dying;
            body->setAnimation(animation, once ? 0 : 1);
            body->setAnimationFrame(0);
        }
    }
    attach_to_bones();
    return true;
}

// ---- the person's manager -----------------------------------------------------------

// Kept for the whole run and never destroyed at exit: people still standing
// when a program ends keep their managers reachable through it, and an object
// released during exit finds the table still there.
platform::handle_table<zrItemMgr>& item_managers() {
    static auto* const table = new platform::handle_table<zrItemMgr>;
    return *table;
}

zrItemMgr* item_manager_of(const dynamic& object) { return item_managers().resolve(object.items); }

namespace {

// The handle leaves the table first, so it no longer resolves while the manager is being
// destroyed. If the body is the object's own model, set_model with the same pointer clears the
// ownership without deleting it.
void release_manager(platform::handle32 items, zrModel* own_model) {
    zrItemMgr* m = item_managers().resolve(items);
    if (!m) return;
    item_managers().erase(items);
    // The person's own model goes with the person, not with the manager.
    if (m->body_model() == own_model) m->set_model(own_model, false);
    delete m;
}

// Someone without a manager counts as finished, as there is no death animation to wait for.
bool person_death_finished(dynamic* person) {
    const zrItemMgr* m = person ? item_manager_of(*person) : nullptr;
    return !m || m->death_finished();
}

}  // namespace

void item_manager_release(dynamic& object) {
    release_manager(object.items, model_handles().resolve(object.model));
    object.items = {};
}

// Plain assignments of the same functions, so calling it again for each manager made changes
// nothing.
void item_manager_install() {
    items_release = release_manager;
    damage_import.death_finished = person_death_finished;
}

// An existing manager is returned with its old person kind; the argument matters only for a new
// one. Without a crew record the manager counts in its own inventory, and only the person with id
// 0 who has such a record plays sounds.
zrItemMgr& item_manager_make(dynamic& object, int person_kind) {
    item_manager_install();
    if (zrItemMgr* m = item_manager_of(object)) {
        if (!m->owner) m->owner = &object;
        return *m;
    }
    auto* m = new zrItemMgr();
    PERSON_CLASS* crew = object.person_id >= 0 ? person_by_id(object.person_id) : nullptr;
    m->init(crew ? crew->items : nullptr, crew && object.person_id == 0, person_kind, &object);
    object.items = item_managers().insert(m);
    return *m;
}

// ---- the object code's on-foot helpers ------------------------------------------------

void animate_to(dynamic& object, int32_t clock_ms) {
    // Advances the manager to clock_ms in steps of at most 50 ms: a gap of 120 ms becomes 50, 50
    // and 20. animation_start moves along with each step and ends equal to the clock. Without a
    // manager it simply follows the clock, so one made later has no old time to catch up on.
    zrItemMgr* m = item_manager_of(object);
    int32_t left = clock_ms - object.animation_start;
    if (!m || left <= 0) {
        // Nothing to step, or the clock began again (a loaded game).
        if (left < 0 || !m) object.animation_start = clock_ms;
        return;
    }
    // The person's model is made on first use, after the manager.
    if (!m->body_model()) {
        if (zrModel* body = model_handles().resolve(object.model)) m->set_model(body);
    }
    // A person that missed many updates catches up on the last few seconds
    // only: the gap would otherwise cost thousands of steps at once.
    constexpr int32_t most = 5000;
    // After a gap of 60000 ms the start is moved to 5000 ms before the clock, which leaves 100
    // steps.
    if (left > most) {
        object.animation_start = clock_ms - most;
        left = most;
    }
    while (left > 0) {
        const int32_t s = std::min<int32_t>(50, left);
        zrModel* body = m->body_model();
        // Once past its first frame a jump runs at half speed: a 50 ms step advances it by 0.025
        // s.
        if (m->getPosture() == 3 && body && body->getFrame(true) > 0) {
            m->update(float(s) * 0.0005f);
        } else if (m->getPosture() == 8) {
            m->update(float(s) * 0.001f);
            // The posture is read again because update can end the dive and turn 8 into 2. The
            // object is then moved 1.45 ahead along its forward axis, and a further 0.1 s is
            // played that is not charged to animation_start.
            if (m->getPosture() == 2) {
                const vec3d forward = object.transform.axis(0);
                object.tick_start = vec3d_add(object.tick_start, vec3d_scale(forward, 1.45));
                update_position(object, object.tick_start);
                m->update(0.1f);
            }
        } else {
            m->update(float(s) * 0.001f);
        }
        object.animation_start += s;
        left -= s;
    }
}

void start_death_animation(dynamic& person) {
    if (zrItemMgr* m = item_manager_of(person)) m->start_death_animation();
}

// ---- the item-manager part of the save game ----------------------------------------------

bool item_model_stem_ok(const std::string& stem) {
    if (stem.empty()) return true;  // no model
    // Slashes fail the character test below and ".." is refused here, so the stem cannot lead to
    // another directory once ".3d" is added. A single dot is fine: "a.b" passes, "a..b" does not.
    if (stem.size() > 31 || stem.find("..") != std::string::npos) return false;
    return std::all_of(stem.begin(), stem.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == '.';
    });
}

std::string item_manager_model_stem(const zrItemMgr& m) { return m.body_stem(); }

// The stem and the person kind are checked before the old manager is released, so an error in
// either leaves the object as it was.
bool item_manager_part_load(dynamic& object, const std::string& stem, int person_kind, std::span<const uint8_t> counts,
                            byte_reader& in, std::string& error) {
    if (!item_model_stem_ok(stem)) {
        error = "bad item manager model " + stem;
        return false;
    }
    if (person_kind < 0 || person_kind > 2) {
        error = "bad item manager person kind " + std::to_string(person_kind);
        return false;
    }
    item_manager_install();
    if (object.items) {
        release_manager(object.items, model_handles().resolve(object.model));
        object.items = {};
    }
    auto* m = new zrItemMgr();
    m->init(nullptr, false, person_kind, &object);
    // Stops at the last complete pair of bytes: 5 bytes fill two counts, and the others stay as
    // init left them. The low byte comes first, so 0x2C 0x01 is 300.
    for (int i = 0; i < zrItemMgr::inventory_size && size_t(i) * 2 + 1 < counts.size(); ++i)
        m->own_inventory[i] = int16_t(uint16_t(counts[size_t(i) * 2] | (counts[size_t(i) * 2 + 1] << 8)));
    // The body must be set before load, which checks the saved animation against it and hangs the
    // items on its bones. The manager owns this model, unlike one taken from the object.
    if (!stem.empty()) m->set_model(new zrModel((stem + ".3d").c_str()), true);
    m->body_stem_ = stem;
    // Stored before load runs, so the object holds the new manager even when load fails and
    // item_manager_release can still free it.
    object.items = item_managers().insert(m);
    return m->load(in, error);
}

/*
 * Builds, copies, allocates and frees the world's object records, and answers basic questions
 * about their class, orders and towing. A record reaches its class through a handle that may not
 * resolve, so the class tests here check for a null definition first and then give a fixed answer.
 * Full records take their memory from a shared pool with the general heap as fallback, and freeing
 * asks the pool which of the two a record came from. A few helpers for vectors, rotations and
 * effect parameters stand at the end.
 */
#include "dynamics/object.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "dynamics/handles.h"
#include "dynamics/imports.h"
#include "dynamics/record_pool.h"

dynamics_imports dynamics_import;

namespace {

// Bits of a definition's `class_flags`.
constexpr uint32_t class_towable = 0x200000;
constexpr uint32_t class_standing_structure = 0x10000;
constexpr uint32_t class_weapon = 0x4000;

unsigned char* bytes_of(void* record) { return static_cast<unsigned char*>(record); }
const unsigned char* bytes_of(const void* record) { return static_cast<const unsigned char*>(record); }

// Null outside the table, so an unset class index such as -1 matches no definition in the class
// tests below.
const objdef* table_entry(int index) {
    if (index < 0 || size_t(index) >= objdef_table.size()) return nullptr;
    return &objdef_table[size_t(index)];
}

}  // namespace

// --- construction, destruction, copy --------------------------------------------

gun_mount& gun_mount::operator=(const gun_mount& source) {
    // A member added to `gun_mount` needs a line here as well, or a copied `dynamic` loses it: its
    // assignment copies the mounts through this operator.
    yaw_node = source.yaw_node;
    pitch_node = source.pitch_node;
    for (int i = 0; i < 8; ++i) vectors[i] = source.vectors[i];
    point_count = source.point_count;
    yaw = source.yaw;
    pitch = source.pitch;
    pitch_min = source.pitch_min;
    pitch_max = source.pitch_max;
    present = source.present;
    built = source.built;
    reserved_190 = source.reserved_190;
    tag_key = source.tag_key;
    return *this;
}

object_core::object_core() {
    init_blank();
    velocity = {};
    tumble_axis = {};
    collision_start = {};
    tick_start = {};
}

object_core::~object_core() {
    free_model();
    head_forget(this);
}

// Clears the model handle without releasing the instance, so a record that already has a model
// needs `free_model` first. Velocity and the other motion vectors are left alone, which is why the
// constructor zeroes them itself.
void object_core::init_blank() {
    position = {};
    radius = 1.0f;
    transform.reset();
    box_min = {};
    box_max = {};
    model_optimized = 0;
    group = {};
    region = {};
    keyed_record = {};
    model = {};
}

void object_core::free_model() {
    if (zrModel* instance = model_handles().resolve(model)) {
        // Erased before the release, so the handle cannot lead to an instance that is already
        // freed.
        model_handles().erase(model);
        if (model_release) model_release(instance);
    }
    model = {};
}

const objdef* object_core::core_definition() const { return objdef_from_handle(core_def); }

// The flag alone justifies the cast. Set on a bare `object_core`, it would send reads past the end
// of its 351 bytes.
dynamic* object_core::as_dynamic() { return is_full() ? static_cast<dynamic*>(this) : nullptr; }
const dynamic* object_core::as_dynamic() const { return is_full() ? static_cast<const dynamic*>(this) : nullptr; }

bool object_core::is_armed_mine() const {
    if (!(flags & (object_is_shot | object_is_dynamic))) return false;
    const objdef* def = core_definition();
    return def && def->class_type == 10 && def->turret_count == 0;
}

// Every member already has its constructed value (zero, the vectors' w 1,
// the mounts' highest pitch 45); the head's constructor ran first.
dynamic::dynamic() = default;

dynamic& dynamic::operator=(const dynamic& source) {
    // The head in one block, then the members from 351 in record order up to
    // the gun mounts (their widths do not matter to a copy of the bytes,
    // which is what the member-wise copy gives), then each gun mount.
    constexpr size_t head = sizeof(object_core);
    // 4672 less 12 mounts of 195 bytes is 2332, the offset of `gun_mounts`; the second move
    // therefore copies 1981 bytes. A member placed after the mounts would break this sum.
    constexpr size_t mounts = sizeof(dynamic) - sizeof(gun_mounts);  // the mounts end the record
    // memmove allows a record to be assigned to itself. Handles are copied as plain values, the
    // list link included, so both records afterwards name the same owned blocks and model.
    std::memmove(bytes_of(this), bytes_of(&source), head);
    std::memmove(bytes_of(this) + head, bytes_of(&source) + head, mounts - head);
    for (int i = 0; i < 12; ++i) gun_mounts[i] = source.gun_mounts[i];
    return *this;
}

// --- code texts ----------------------------------------------------------------

const char* dynamic::order_name() const {
    // Entry 0 is null because order 0 is answered below from the docking fields and does not reach
    // the table.
    static const char* const names[30] = {
        nullptr, "STRIKE", "CAPTURE", "ESCORT", "SAD", "SEAD", "CAP", "PATROL", "LAY", "SWEEP",
        "SAR", "RECOVER", "HOLD", "NAVIGATE", "JUMP", "STANDARD ORBIT", "ENTER ATMOSPHERE", "OTS TARGET LOCK",
        "UNKNOWN", "GET DRONE", "GET TEAM", "GET OC", "DEPLOY CARGO", "DEPLOY DRONE", "DEPLOY TEAM",
        "DEPLOY OC", "LEAVE", "TOW", "NONE", "BAIL OUT"};
    if (order == 0) {
        // The home station is tested first, so a supply order to it still reads "RTB".
        if (dock_station == home) return "RTB";
        return order_value != 0 ? "SUPPLY" : "DOCK";
    }
    return order < 30 ? names[order] : "UNKNOWN";
}

const char* dynamic::state_name() const {
    static const char* const names[26] = {
        "DRIFT", "BREAK", "COLLIDE", "ENTER ORBIT", "ORBIT", "ESCORT", "WAYFOLLOW", "PURSUE", "TARGET SEARCH",
        "LEAVE PLANET", "DEPLOY TEAM", "DEPLOYING", "BEAM UP", "BEAM DOWN", "HALT", "LAND", "WAIT", "TAKEOFF",
        "WALK AHEAD", "WALK PAUSE", "WALK TURN LEFT", "WALK TURN RIGHT", "WALK REV BACK", "WALK REV LEFT",
        "WALK REV RIGHT", "LANDING OPS"};
    return state < 26 ? names[state] : "UNKNOWN";
}

const char* dynamic::maneuver_name() const {
    // Codes 0-12 and the fallback are padded to 15 characters, but the last two texts are 20 and
    // 12 long, so callers cannot rely on a fixed width. Codes 10 and 11 share a text, although
    // `is_afloat` accepts only 10 and `is_under_water` only 11.
    static const char* const names[16] = {
        "NONE           ", "LAND           ", "FOLLOW         ", "ROLL ALIGN     ", "PITCH ALIGN    ",
        "FIXED ORBIT    ", "YAW ALIGN      ", "BEACHED        ", "FLOATING       ", "LISTING        ",
        "SINKING        ", "SINKING        ", "ON SEABED      ", "AVOID COLLISION", "AVOID COLLISION TURN",
        "AVOID FOLLOW"};
    return maneuver < 16 ? names[maneuver] : "UNKNOWN        ";
}

// --- predicates and accessors ---------------------------------------------------

const objdef* dynamic::definition() const { return objdef_from_handle(objdef); }

// --- the records' memory ----------------------------------------------------------

bool dynamic_record_pool_enabled = true;

namespace {

// Never destroyed: records can be freed at exit, after the statics.
record_pool& dynamic_records() {
    static record_pool* pool = new record_pool(sizeof(dynamic));
    return *pool;
}

}  // namespace

void* dynamic::operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // A derived type arrives with its own size, which a slot is not made for. When the pool has no
    // slot to give, the heap serves the request.
    if (size == sizeof(dynamic) && dynamic_record_pool_enabled)
        if (void* slot = dynamic_records().take()) return slot;
    return ::operator new(size, std::nothrow);
}

void* dynamic::operator new(std::size_t size) {
    void* p = dynamic::operator new(size, std::nothrow);
    if (!p) throw std::bad_alloc();
    return p;
}

bool dynamic_record_pooled(const dynamic* record) { return record && dynamic_records().owns(record); }

void dynamic::operator delete(void* p) noexcept {
    if (!p) return;
    // Decided by the address and not by the switch, which may have changed since the record was
    // allocated.
    if (dynamic_records().owns(p)) dynamic_records().give(p);
    else ::operator delete(p);
}

float dynamic::within_class_speed(float demand) const {
    // The leading :: is needed because the member `objdef` hides the type of the same name.
    const ::objdef* def = definition();
    if (!def || def->max_speed <= 0) return demand;
    const float top = float(def->max_speed);
    // With a maximum of 300, a demand of 500 gives 300 and -500 gives -300. The test above keeps
    // `top` positive, as std::clamp needs its low bound not above its high one.
    return std::clamp(demand, -top, top);
}

bool dynamic::is_missile() const {
    const ::objdef* def = definition();
    // Mines (type 10) and grenades carry the weapon flag's meaning too, but do not count as
    // missiles.
    return def && (def->class_flags & class_weapon) && def->class_type != 10 && !is_grenade_type(def->class_type);
}

int class_type_of(const dynamic& object) {
    const ::objdef* def = object.definition();
    return def ? def->class_type : -1;
}

dynamic* dynamic::bump_contents_revision() {
    // Runs 1 to 255 and then back to 1, so 0 is left only to a record that was never bumped.
    contents_revision = contents_revision >= 255 ? 1 : uint8_t(contents_revision + 1);
    return this;
}

bool dynamic::has_tow_link() const {
    const dynamic* towed = dynamic_resolve(tow_target);
    // Both ends must name each other: a link that only one side still holds does not count, nor
    // does one with either end docked.
    return towed && dynamic_resolve(towed->towed_by) == this && !(state_bits & state_docked) &&
           !(towed->state_bits & state_docked);
}

bool dynamic::can_be_towed() const {
    if (maneuver == 5) return false;
    const ::objdef* def = definition();
    if (!def || !(def->class_flags & class_towable)) return false;
    // The rules below bind only a network client. It may not tow persons or docked objects, and an
    // object mastered elsewhere only once its surrender bit 0 is set.
    if (!dynamics_network_client()) return true;
    if (def->is_person() || (state_bits & state_docked)) return false;
    if (!(flags & object_remote)) return true;
    return (surrendered & 1) != 0;
}

dynamic* dynamic::get_target() const { return dynamic_resolve(target); }

bool dynamic::is_djp_class() const {
    const ::objdef* def = definition();
    // Compares addresses, so it relies on handles resolving to the entries of `objdef_table`
    // themselves.
    return def && def == table_entry(djp_class);
}

bool dynamic::is_supply_platform() const {
    const ::objdef* def = definition();
    return def && def == table_entry(supply_platform_class);
}

bool dynamic::is_standing_structure() const {
    const ::objdef* def = definition();
    return def && (def->class_flags & class_standing_structure) && life == life_active && rebuild_countdown == 0;
}

// --- set-up helpers ---------------------------------------------------------------

object_head* dynamic::position_clear(object_head* record) {
    record->position = {};
    return record;
}

vec3d* vector_pair_init(vec3d* pair) {
    pair[0] = {};
    pair[1] = {};
    return pair;
}

void sfx_param_float(const sfx_record* record, const char* key, float& result) {
    if (!dynamics_import.sfx_get_param) return;
    // Text that does not begin with a number reads as 0 and replaces the caller's default; only a
    // missing key keeps it.
    if (const char* text = dynamics_import.sfx_get_param(record, key)) result = float(std::strtod(text, nullptr));
}

// The axis is used as given, without normalising; any other length than 1 would distort the
// matrix.
obj_transform& matrix_from_axis_angle(obj_transform& matrix, double x, double y, double z, uint32_t angle) {
    constexpr double least = 1.0 / 2097152.0;  // 2^-21
    if (angle == 0 || (std::fabs(x) <= least && std::fabs(y) <= least && std::fabs(z) <= least)) {
        matrix.reset();
        return matrix;
    }
    int c, s;
    sincos_bam(c, s, angle);
    // The divisor, 2^30 - 1, scales the table's integers to the range -1 to 1. A quarter turn
    // (0x40000000) about z gives cs about 0 and sn about 1, so column 0 becomes (0, 1, 0): local x
    // points along y.
    const double cs = c / 1073741823.0, sn = s / 1073741823.0, t = 1.0 - cs;
    // Row-major, column j the image of local axis j: a right-handed rotation.
    const double r[9] = {t * x * x + cs,     t * x * y - sn * z, t * x * z + sn * y,
                         t * x * y + sn * z, t * y * y + cs,     t * y * z - sn * x,
                         t * x * z - sn * y, t * y * z + sn * x, t * z * z + cs};
    for (int i = 0; i < 9; ++i) matrix.r[i] = float(r[i]);
    matrix.rotated = 1;
    return matrix;
}

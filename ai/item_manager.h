#pragma once
// zrItemMgr: what a person on foot carries and does with it. It knows the 37
// on-foot items (the rows of `weapon_table`), the rounds each weapon has in
// its magazine and in reserve, the item in hand and its motion (draw,
// holster, fire, reload, sway); it chooses the body animation of the person
// from posture, movement and the item in hand, hangs the item models on the
// body's bones and writes its state into the save game.
//
// A person's record holds its manager through `dynamic::items` (a handle of
// `item_managers()`); `fp_init_inventory` makes it and the object release
// frees it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

class zrModel;
struct dynamic;
struct weapon_entry;

class zrItemMgr {
public:
    static constexpr int rows = 37;
    static constexpr int modes = 4;
    static constexpr int inventory_size = 462;  // int16 counts by item id
    static constexpr int infinite = -999;       // reserve of a mode that needs no ammunition

    // Fixed roles of rows.
    static bool is_side_arm(int row) { return row >= 1 && row <= 4; }
    static bool is_long_weapon(int row) { return row >= 5 && row <= 23; }
    static bool is_loose(int row) { return row >= 24 && row <= 28; }   // count is the reserve
    static bool is_equipment(int row) { return row >= 31 && row <= 33; }  // held without a weapon pose
    static constexpr int wrist_row = 0, launcher_row = 21, jetpack_row = 29, backpack_row = 30, headgear_row = 31;

    zrItemMgr() = default;
    zrItemMgr(const zrItemMgr&) = delete;
    zrItemMgr& operator=(const zrItemMgr&) = delete;
    // Detaches every item model from the body tree, then deletes them.
    virtual ~zrItemMgr();

    // `inventory` points at `inventory_size` counts by item id (null: the
    // manager keeps its own). Sets the defaults and loads the item models.
    void init(int16_t* inventory, bool plays_sounds, int person_kind, dynamic* owner);

    // ---- items and ammunition ----
    bool has_item(int item) const;
    int item_count(int item, int mode) const;
    int magazines_left(int item, int mode) const;
    int current_item() const { return ready ? hand : -1; }  // -1 while not ready
    int held_item() const { return hand; }                 // the item in hand, ready or not
    int current_item_state() const { return hand >= 0 ? mode[hand] : 0; }
    bool select_item(int item);
    void next_fire_mode();
    void set_fire_mode(int m);
    // The projectile item id fired (-1 for a mode without ammunition), 0
    // when nothing is fired.
    int fire(int fire_mode, int* shots, float* spread);
    void set_busy(bool flag);
    void reload(int item, int fire_mode, bool force);
    void refill(bool pack, bool all);
    void add_rounds(int item, int fire_mode, int count);
    const char* mode_name() const;
    void play_sound(int item, int slot);
    void update(float seconds);

    // ---- body animation and bones ----
    int set_posture(int p);
    int set_movement(int m);
    int getPosture() const { return posture; }
    int getMotion() const { return movement; }
    int select_animation();
    bool start_death_animation();
    bool death_started() const { return dying; }
    bool death_finished() const { return dead; }
    void set_ready(bool on) { ready = on; }
    bool is_kind2() const { return person_kind == 2; }
    // The person's body model (not owned unless `owned`).
    void set_model(zrModel* body, bool owned = false);
    zrModel* body_model() const;
    // The file stem of a body model the manager loaded itself (else empty).
    const std::string& body_stem() const { return body_stem_; }
    void attach_to_bones();

    // The animation names tried, in order, for a posture, movement and the
    // row in hand (-1 none); empty when nothing is looked up. The pose and
    // alternate suffixes come from the row's table entry.
    static std::vector<std::string> animation_names(int posture, int movement, int hand_row, bool throwing);

    // ---- saved state ----
    void save(byte_writer& out) const;
    // The block of a manager just made by `init(nullptr, false, 0, nullptr)`,
    // written without loading its item models.
    static void save_default(byte_writer& out);
    // False with the reason in `error` for a damaged block; the manager is
    // then left with its reserves cleared and nothing else changed.
    bool load(byte_reader& in, std::string& error);

    // ---- state (read by the on-foot code, the HUD and tests) ----
    int16_t* inventory = nullptr;
    int16_t own_inventory[inventory_size] = {};
    dynamic* owner = nullptr;
    zrModel* view_models[rows] = {};  // loaded when the row is first taken in hand
    zrModel* body_models[rows] = {};
    std::string model_files[rows];  // the file each row's models came from
    int hand = -1;                  // `current_item`: the item in hand, -1 none
    int back_item = -1;
    int pending_item = -1;
    int weapon_motion = 0;  // 0 sway, 1 holster, 2 draw, 4 recoil, 5-7 reload phases
    bool plays_sounds = false;
    bool ready = true;
    bool enabled = true;
    bool busy = false;
    bool first_person = false;
    bool recoil_active = false;
    bool throwing = false;
    bool dying = false;
    bool dead = false;
    int death_variants = 4;
    std::string death_animation;
    float fire_timer = 0;
    zrVectorI offset;
    // Where the view model sits before the eye, in the axes of a model
    // looking ahead (right is -x, up y, forward z): at the right hand.
    zrVector rest_position{-0.15f, -0.15f, 0.35f};
    zrVector recoil_position{-0.15f, -0.13f, 0.28f};
    zrVector holster_position{-0.15f, -0.6f, 0.35f};
    float holster_time = 1.0f;
    float draw_time = 1.0f;
    zrModel* view_model = nullptr;
    // The muzzle of the last shot as the player saw it: the view model's
    // muzzle tag (its point and a point along the barrel) placed by the
    // weapon offset, in the eye's frame (x ahead, y left, z up). `fire` takes
    // it in the first-person view from a view model with a muzzle tag; other
    // shots leave it unset.
    bool view_muzzle_taken = false;
    vec3d view_muzzle, view_muzzle_ahead;
    int32_t reserve[rows][modes] = {};
    int32_t loaded[rows][modes] = {};
    int32_t mode[rows] = {};
    int device_mode = -1;
    float device_timer = 0;
    float recoil_timer = 0;
    float throw_tick = 0;
    int posture = -1;
    int movement = -1;
    int animation = -1;
    int person_kind = 0;

private:
    int inventory_count(int item_id) const;
    void add_inventory(int item_id, int change);
    void refill_row(int row, bool pack, bool only_hand);
    // The bones items hang on, in the order `set_model` looks them up.
    enum { bone_headgear, bone_wrist, bone_hip, bone_back_weapon, bone_back_item, bone_hand, bone_slots };
    zrModel* bone(int slot) const;  // null when the body lacks it
    void hang(int slot, int row, const zrVector& at);
    void unhang_bone(int slot);
    void unhang(int row);
    void play_animation(int index);
    zrModel* view_model_of(int row);  // the row's view model, loaded on first use
    void take_view_muzzle();
    // What `init` sets apart from the item models.
    void reset_state(int16_t* counts, bool sounds, int kind, dynamic* person);

    friend bool item_manager_part_load(dynamic&, const std::string&, int, std::span<const uint8_t>, byte_reader&,
                                       std::string&);
    std::string body_stem_;     // the file stem of a body model the manager loaded itself
    platform::handle32 body_;   // the body model's node handle
    bool owns_body_ = false;
    platform::handle32 hung_on_[rows];  // the bone each body model hangs on
    platform::handle32 bones_[bone_slots];
};

// The weapon table's row, or an empty entry for a row the table lacks.
const weapon_entry& item_table_row(int row);

// The managers of `dynamic::items`.
platform::handle_table<zrItemMgr>& item_managers();
zrItemMgr* item_manager_of(const dynamic& object);
// Makes (or returns) the person's manager with `person_kind`; the person's
// crew record's counts are its inventory when it has one.
zrItemMgr& item_manager_make(dynamic& object, int person_kind);
// The object loses its manager (`items` cleared); the body model goes with
// it unless it is the object's own model.
void item_manager_release(dynamic& object);
// The item manager of an object that is not a person, as the save game
// keeps it: the body model's file stem (empty for none, else a resource
// base name: letters, digits, '_', '-', '.', at most 31, no "..") and the manager read from the
// 462 counts (little-endian int16) and its block. False with the reason.
bool item_model_stem_ok(const std::string& stem);
std::string item_manager_model_stem(const zrItemMgr& m);
bool item_manager_part_load(dynamic& object, const std::string& stem, int person_kind,
                            std::span<const uint8_t> counts, byte_reader& in, std::string& error);
// Fills the object code's entries for the managers (release, death test).
void item_manager_install();

// Where the item sounds go (tests set a recorder): name with ".wav", the
// owner (null: no position), loudness.
extern void (*item_sound_hook)(const char* name, dynamic* owner, int loudness);

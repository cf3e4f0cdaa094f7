#pragma once
// The player's body on foot: once a frame the control step turns the keys
// and the mouse into the body's posture, gait, sidesteps, swimming, jet-pack
// flight and turning, writes the short status text the HUD shows, counts down
// a grenade held ready to throw, switches the jet-pack effect and plays the
// footsteps. It moves the body only through the gait actions below and the
// velocity, speed and turn fields; gravity, the ground, the water and moving
// along the velocity are the object update's.
//
// The gait actions (`fp_walk`, `fp_run`, `fp_stand`) and the fatigue serve
// every person on foot. Fields of the person the record has no place for are
// in the side table `person_state` (world/person_standins.h), which also
// names the record fields that hold the others.
#include <cstdint>
#include <string>

#include "core/core.h"

struct craft_record;
struct dynamic;

// What the control step needs of the floors above; the game fills it at
// start-up. A null entry answers as no external view, no zoom (1.0), no
// popup menu, no mouse button, a breathable atmosphere, no test switch, and
// moves no cursor.
struct foot_control_hooks {
    // The game cursor and the system pointer go to (x, y), client pixels.
    void (*place_cursor)(int x, int y) = nullptr;
    bool (*external_view)() = nullptr;  // the camera shows an external view
    float (*weapon_zoom)() = nullptr;
    void (*reset_weapon_zoom)() = nullptr;  // the zoom back to 1.0
    bool (*popup_open)() = nullptr;     // a popup menu is open
    int (*mouse_buttons)() = nullptr;   // bit 1 right, bit 2 middle
    // The body's region is the surface of a planet whose air kills.
    bool (*lethal_atmosphere)(const dynamic& body) = nullptr;
    bool (*test_mode)() = nullptr;  // the program's test switch
};
extern foot_control_hooks foot_control_import;

// The body's pitch under mouse steering (-7936..7936 table units of 65,536 a
// turn), kept across frames and scenarios.
extern int look_pitch;
// The aim of the wrist weapon (row 0), turned by the mouse's pitch.
extern obj_transform wrist_aim;
// Set when a scenario starts: the next control step recentres the cursor
// and does not turn.
extern uint8_t foot_recentre_request;
// Where the footstep, tick and DIE sounds go (tests set a recorder): the
// name, the body, the pan. Null plays them (`sound_play`, volume 1.0).
extern void (*foot_sound_hook)(const char* name, dynamic* at, float pan);

// Postures of a person on foot (the item manager's).
namespace foot_posture {
enum : int { stand, crouch, prone, jump, wade, swim, dead, fly, prone_dive };
}

// The on-foot view: first person.
inline constexpr int view_mode_on_foot = 24;
// The jet-pack item of the player's crew record.
inline constexpr int item_jetpack = 296;

// The key tests of the body, read at once. The numeric-pad alternatives
// count in the on-foot view only.
struct foot_keys {
    bool forward = false, back = false, turn_left = false, turn_right = false, left = false, right = false;
    bool jump = false, crouch = false, run = false;
    bool pitch_down = false, pitch_up = false, roll_left = false, roll_right = false;
    bool free_look = false;
};
foot_keys fp_read_keys(const dynamic& body);
// The keys ask for jet-pack thrust.
bool fp_jetpack_demand(const dynamic& body);
bool fp_jetpack_demand(const dynamic& body, const foot_keys& keys);

// The control step of the player's body (`t` the frame time, ms).
void fp_player_control(craft_record& body, int t);
// The aim of the body's wrist weapon in the body's frame (the factory's
// `player_aim_point`); false unless the wrist weapon is in hand.
bool fp_player_aim(vec3d& direction);
// The player's footsteps (`t` ms): intervals and sides by posture and gait.
void fp_footsteps(dynamic& body, int t);
// Switches a person's DIE vision overlay; the player hears it.
void fp_set_die_mode(dynamic& person, bool on);
bool fp_die_mode(const dynamic& person);

// The gait actions of a person on foot: they set the movement of its item
// manager and return the animation chosen (-1 none); `status` (may be null)
// receives the action's word ("WALK", "RUN ", "CROUCH" ...).
int fp_walk(dynamic& person, std::string* status);
int fp_run(dynamic& person, std::string* status);
int fp_stand(dynamic& person, std::string* status);
// Fatigue of a crew member from posture, gait and the item in hand (ms).
void fp_fatigue_step(dynamic& person, int ms);
// A crew member on duty with fatigue above 85.
bool fp_is_tired(const dynamic& person);

// The control step's globals back to their start values (tests, a new run).
void foot_control_reset();

#pragma once
// The input script of `qvworld --input FILE` and of a test client's
// `qvrnmp ... +input FILE`: what the player does, frame by frame, fed
// through the scripted input source. One event a line:
//
//   FRAME key down KEY     hold a key (until "key up")
//   FRAME key up KEY       release it
//   FRAME type KEY         one key press for the key dispatcher (its key code);
//                          "SHIFT+", "ALT+" and "CTRL+" before the key add
//                          100, 200 and 400 ("CTRL+P" is 425)
//   FRAME axis N VALUE     controller axis N (0 x, 1 y, 3 twist) at VALUE,
//                          -500..500 as flight control reads it
//   FRAME throttle VALUE   the controller's throttle lever, 0..99
//   FRAME text TEXT        typed characters (the rest of the line after one
//                          blank, 1..128 printable characters), one a frame
//                          as the key dispatcher reads them
//   FRAME call NAME [N]    a world operation of the menus still to come:
//                          "launch_fighter N" and "launch_support_craft N"
//                          (craft 0..15), "player_switch_craft N" (record
//                          0..66), "player_target N" (the player's craft
//                          targets record N, 0..66), "player_target_object
//                          N" (the N-th object of its region, the dump's
//                          #N), "player_target_location N" (the static
//                          object of its region's location N),
//                          "transit_player_dock", "carrier_destroyed" (the
//                          campaign's loss of the carrier), "planetfall N"
//                          (the planetfall prompt's yes for the planet of its
//                          region's location N, however far away),
//                          "transit_return_to_space" (the climb prompt's yes),
//                          "transit_player_eject" (the eject question's yes),
//                          "flight_deck_power N" (launch control's power
//                          setting, 0..10, through the power balance),
//                          "skip_minutes N" (game minutes, 0..32767, the
//                          command state passes at once at the next
//                          campaign step, which comes every 120 frames),
//                          "wait_players N" (a test client's frames stand
//                          still until it knows N players, itself among
//                          them, 1..32; nothing in qvworld), "hurt_pilot N"
//                          (the pilot aboard fighter N, 0..15, wounded to a
//                          health of 50), "kill_pilot N" (that pilot
//                          dead at his seat), "kill_commander" (the player's own body
//                          killed), "queue_missile N" (the carrier's first
//                          free fire-control slot takes object N of the
//                          player's region, fed by its first launcher
//                          holding a missile, locked), "hurt_commander N"
//                          (the player's own health set to N, 0..100),
//                          "station_service" (the yes-answer to the
//                          station's question), "station_menu N" (item N,
//                          1..4, of the open station menu), "gesture N"
//                          (the gesture keys' start of step N on the body on
//                          foot: 3 salute, 6 wave, 9 stay there, 12 follow me),
//                          "carrier_fly_to N" (the carrier, left to its
//                          crew, flies to object N of its region),
//                          "teleport_to_object N" (object N of the player's
//                          region the HUD target and the program log's
//                          teleport key on it: the body on foot beams there),
//                          "face_object N" (object N of the player's region
//                          becomes the flown craft's radar target and the
//                          craft turns at once to aim its guns at it, where
//                          a round meets it on its course; a body on foot
//                          turns about its up axis to face it), "face_target"
//                          (the flown craft's aim on the radar target it has),
//                          "player_target_person N" (person N of the
//                          player's region, the dump's #N, becomes the
//                          player's target: the one a gesture addresses),
//                          "stray_past_edge" (the flown craft carried just
//                          past its region's edge, as a long flight away
//                          from the centre takes it)
//
// FRAME counts the 100 ms frames from 0; events of a frame apply before its
// world tick, in file order, and frames must not go backwards. KEY is a
// DirectInput scan code (1..255) or a key name of the configuration ("W",
// "LSHIFT", "NUM4", "1"). Empty lines and lines starting with '#' are skipped.
// A script is at most 1 MiB, a line at most 256 characters.
// The first axis or throttle event attaches a scripted controller with four
// axes, every one centred.
#include <string>
#include <vector>

struct input_event {
    enum kind_t { key_down, key_up, type, axis, throttle, call, text } kind = key_down;
    long frame = 0;
    int code = 0;   // scan code, or the axis number
    int value = 0;  // axis or throttle value, or the call's argument
    std::string name;  // the operation a call names, or the typed text
};

inline constexpr size_t input_script_max_bytes = size_t(1) << 20;
inline constexpr size_t input_script_max_line = 256;
inline constexpr size_t input_script_max_text = 128;

// Parses a whole script; on a fault returns false with "line N: what" in `error`.
bool input_script_parse(const std::string& text, std::vector<input_event>& out, std::string& error);
// Reads and parses a script file; on a fault returns false with "FILE: what"
// or "FILE: line N: what" in `error`.
bool input_script_read(const std::string& path, std::vector<input_event>& out, std::string& error);
// Applies one event to the scripted input source and the key-code queue
// (a text waits for `input_script_type_step`).
void input_event_apply(const input_event& event);
// Once a frame: the next waiting character of a text event goes to the
// typed-character ring when the key dispatcher has read the last one.
void input_script_type_step();
// Forgets the characters still waiting.
void input_script_reset();

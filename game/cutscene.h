#pragma once
// The cutscene player: one movie file played full screen in a window of its
// own, with its sound, blocking the program's thread until the movie ends.
// The single-player program plays its logo movie through it at start-up,
// before the main window exists.
//
// The result is a COM-style code, as the shell expects: 0 when the movie
// ended (played through, or stopped by the player), otherwise the code of the
// step that failed, after a message box titled "PlayCutscene Error" naming
// the step, the code and the file.
#include <cstdint>

namespace platform {
class movie_screen;
class sound_system;
}  // namespace platform

inline constexpr uint32_t cutscene_e_pointer = 0x80004003;        // no file name
inline constexpr uint32_t cutscene_e_fail = 0x80004005;           // the window or its picture cannot be made
inline constexpr uint32_t cutscene_e_no_video = 0x80004002;       // the file holds no video to play
inline constexpr uint32_t cutscene_e_file_not_found = 0x80070002; // no such file
inline constexpr uint32_t cutscene_e_bad_file = 0x8004022F;       // a file the reader refuses

int cutscene_play(const char* file);

// What a round of the player's loop shows, for tests.
struct cutscene_round {
    int frame = -1;         // the frame on the screen
    uint32_t elapsed_ms = 0;
    platform::movie_screen* screen = nullptr;
    platform::sound_system* sound = nullptr;  // null without sound
};

// The player's clock, sleep and error box; tests replace them. Null members
// take the platform's own.
struct cutscene_hook_table {
    uint32_t (*now_ms)() = nullptr;
    void (*sleep_ms)(uint32_t ms) = nullptr;
    void (*error_box)(const char* caption, const char* text) = nullptr;
    void (*round)(const cutscene_round& round) = nullptr;  // after each round's drawing
};
extern cutscene_hook_table cutscene_hooks;

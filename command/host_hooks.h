#pragma once
// What the command interface needs of the game above it.

// Filled by the game's start-up; every entry may be null (skipped, or read
// as "no").
struct command_host_hook_table {
    // The popup menu and the chat input take the key first (true: used).
    bool (*keys_to_popup_or_chat)(int code, int character) = nullptr;
    void (*chat_input_open)(int mode) = nullptr;
    // The weather's sound loops at a level (0 stops them).
    void (*weather_sound_level)(float level) = nullptr;
    // The debug log is open.
    bool (*log_open)() = nullptr;
    // The shell's screen on show changes (the systems menu's Quit & Save).
    void (*set_active_screen)(int screen) = nullptr;
};
extern command_host_hook_table command_host_hooks;

#pragma once
// The key dispatcher of the game view while the player controls a craft (the
// carrier, a fighter, a shuttle or a ground vehicle): once a frame the Alt
// tap, mouse flight, the configured commands and the key codes become actions
// on the craft, its HUD, the views, the screens or a prompt. Every key is a
// row of a table (code, condition, action).
#include <cstdint>

#include "platform/platform.h"

// The state of the game view the keys own.
extern uint8_t alt_was_down;
extern uint8_t key_since_alt;
extern uint8_t fire_primary_request;
extern uint8_t fire_secondary_request;
extern uint8_t fire_secondary_latch;
// The target the player designated (Ctrl+P) for the order menu's F2 and F3.
extern platform::handle32 designated_target;
// The HUD settings only the keys step here until the HUD holds them.
struct craft_key_hud {
    uint8_t radar_zoom = 1;  // 1..3
    uint8_t vdd_page_shown = 0;
    uint8_t vdd_scroll[8] = {};
    uint8_t hud_display_mode = 0;  // 0..7
    uint8_t turrets_auto = 0;
    platform::handle32 page_preview;  // the object a HUD page previews
    uint8_t region_detail = 0;       // the region renderer's detail switch
    int debug_display = 0;           // 0..6
};
extern craft_key_hud key_hud;

// The radar target operations the keys call (the HUD's by default; tests
// replace them to see the calls).
struct craft_key_radar_ops {
    bool (*nearest)(int flags);
    void (*cycle)(int mode);
    void (*ahead)();
    // What lies ahead of a person: 2 a station, 3 a jump pad.
    int (*interactive_ahead)();
};
extern craft_key_radar_ops key_radar;
craft_key_radar_ops craft_key_radar_defaults();

// A program's own key codes of the 3D view, offered before the rows of both
// dispatchers (the single-player program's debug keys); true takes the code
// from the rows. Null: none.
extern bool (*program_view_key)(int code);

// One frame of key handling for the player's craft (the main loop's).
void craft_key_dispatch();
// The codes the dispatcher's tables hold (tests walk them).
bool craft_key_has_row(int code);

// Start values (tests and a new run).
void craft_keys_reset();

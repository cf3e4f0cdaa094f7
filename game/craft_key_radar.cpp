// The HUD's radar target operations as the craft keys' defaults (kept apart
// from the files that read start-up's contact buffer).
#include "game/craft_keys.h"
#include "hud/hud.h"

craft_key_radar_ops craft_key_radar_defaults() { return {radar_target_nearest, radar_cycle_target, radar_get_ahead_target, radar_target_interactive_ahead}; }

craft_key_radar_ops key_radar = craft_key_radar_defaults();

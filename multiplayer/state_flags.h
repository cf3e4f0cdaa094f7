#pragma once
// The state flags word of the object messages: an object's discrete state
// (cloak, docking, trail, model shown, vanished, upgrades pending...) as the
// sender sees it, for the copies elsewhere.
#include <cstdint>

struct dynamic;

inline constexpr uint16_t mp_flag_cloaked = 0x0001;
inline constexpr uint16_t mp_flag_relation_override = 0x0002;
inline constexpr uint16_t mp_flag_marker = 0x0004;
inline constexpr uint16_t mp_flag_player_controlled = 0x0008;
inline constexpr uint16_t mp_flag_towed = 0x0010;
inline constexpr uint16_t mp_flag_trail = 0x0020;
inline constexpr uint16_t mp_flag_model_shown = 0x0040;
inline constexpr uint16_t mp_flag_docked = 0x0080;
inline constexpr uint16_t mp_flag_player_craft = 0x0100;
inline constexpr uint16_t mp_flag_command_craft = 0x0200;
inline constexpr uint16_t mp_flag_smoking = 0x0800;
inline constexpr uint16_t mp_flag_vanished = 0x1000;
inline constexpr uint16_t mp_flag_upgraded = 0x2000;

uint16_t mp_state_flags(const dynamic& object);

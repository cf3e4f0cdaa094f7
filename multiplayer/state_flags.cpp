/*
 * Packs an object's discrete state into one 16-bit word, read afresh from the object on each call,
 * for the status and docking messages to carry.
 */
#include "multiplayer/state_flags.h"

#include "dynamics/dynamics.h"

uint16_t mp_state_flags(const dynamic& object) {
    const uint8_t docking = object.state_bits;
    const bool docked = (docking & state_docked) != 0;
    const dynamic* tug = dynamic_resolve(object.towed_by);
    uint16_t flags = 0;
    if (object.cloak_state == 1 || object.cloak_state == 2) flags |= mp_flag_cloaked;
    if (object.relation_filter != 0) flags |= mp_flag_relation_override;
    if (object.marker_bits & 0x80) flags |= mp_flag_marker;
    if (&object == dynamics_player_craft()) flags |= mp_flag_player_controlled;
    // A tow handle alone is not enough: the tug must still resolve and still hold a tow link.
    if (tug && tug->has_tow_link()) flags |= mp_flag_towed;
    if (!docked && (docking & 0x01)) flags |= mp_flag_trail;
    if (docking & 0x10) flags |= mp_flag_model_shown;
    if (docked) flags |= mp_flag_docked;
    if (object.is_player_craft()) flags |= mp_flag_player_craft;
    if (object.flags & 0x00800000u) flags |= mp_flag_command_craft;
    if (!docked && (docking & 0x80)) flags |= mp_flag_smoking;
    if (object.life == life_vanished) flags |= mp_flag_vanished;
    // Stays set until the recorded sent maxima equal the current ones; nothing here updates that
    // record.
    if (object.shield_max != object.mp_sent_shield_max || object.armour_max != object.mp_sent_armour_max) {
        flags |= mp_flag_upgraded;
    }
    return flags;
}

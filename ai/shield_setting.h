#pragma once
// The shield command the AI gives a player-owned craft. A stand-in until the
// flight control's shield setting lands: mode 2 (full) sets the command to
// the craft's maximum shield, and the call is recorded ("set_shields").
struct craft_record;

void ai_set_shields(craft_record& craft, int mode, int percent);

// Stand-ins of the script handlers and lost sequences (see losses.h).
#include "world/losses.h"

int32_t station_capture_count = 0;
std::vector<loss_call> loss_calls;

namespace {
// A long game makes many calls: only the latest ones are kept.
constexpr size_t kept_calls = 256;

void record(const std::string& what, dynamic* object, dynamic* other = nullptr) {
    if (loss_calls.size() >= kept_calls) loss_calls.erase(loss_calls.begin());
    loss_calls.push_back({what, object, other});
}
}  // namespace

void script_on_attacked(dynamic* object, dynamic* attacker) { record("attacked", object, attacker); }
void script_on_damage_band(dynamic* object, int old_value, int new_value) {
    record("band " + std::to_string(old_value) + " " + std::to_string(new_value), object);
}
void script_on_crippled(dynamic* object) { record("crippled", object); }
void script_on_destroyed_by(dynamic* victim, dynamic* killer) { record("destroyed_by", victim, killer); }
void script_on_destroyed(dynamic* victim) { record("destroyed", victim); }
void player_craft_lost(dynamic* body) { record("player_craft_lost", body); }
void carrier_lost(dynamic* craft) { record("carrier_lost", craft); }
void carrier_destroyed() { record("carrier_destroyed", nullptr); }

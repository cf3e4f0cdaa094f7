// The record of the script handlers and lost sequences (see losses.h).
#include "world/losses.h"

int32_t station_capture_count = 0;
std::vector<loss_call> loss_calls;

namespace {
// A long game makes many calls: only the latest ones are kept.
constexpr size_t kept_calls = 256;
}  // namespace

void loss_record(const std::string& what, dynamic* object, dynamic* other) {
    if (loss_calls.size() >= kept_calls) loss_calls.erase(loss_calls.begin());
    loss_calls.push_back({what, object, other});
}

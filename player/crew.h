#pragma once
// The handle tables behind the command state's pointer slots. The record's
// pointer slots are 4-byte handles (platform::handle32), so the record keeps
// its byte layout on 64-bit and a stale slot resolves to null. Persons and
// locations register themselves when constructed and leave when destroyed.
#include <array>
#include <cstdint>

#include "platform/platform.h"

class AssetClass;
class PERSON_CLASS;
class LOCATION;

// The 462 item counts the transfer list is copied into before it is cleared.
using transfer_buffer = std::array<int16_t, 462>;

extern platform::handle_table<PERSON_CLASS> person_handles;
extern platform::handle_table<LOCATION> location_handles;
extern platform::handle_table<int16_t> power_setting_handles;
extern platform::handle_table<transfer_buffer> transfer_buffer_handles;
// The asset table's classes are read-only; the cache only names one.
extern platform::handle_table<AssetClass> asset_class_handles;

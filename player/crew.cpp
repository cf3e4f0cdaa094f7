/*
 * Gives the program its single copy of each table that turns stored handles into objects.
 */
#include "player/crew.h"

platform::handle_table<PERSON_CLASS> person_handles;
platform::handle_table<LOCATION> location_handles;
platform::handle_table<int16_t> power_setting_handles;
platform::handle_table<transfer_buffer> transfer_buffer_handles;
platform::handle_table<AssetClass> asset_class_handles;

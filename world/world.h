#pragma once
// The contract of world/: the region records and the region list file
// (connect.dat) with its reader and writer. Other folders include this header
// only.
#include "world/region.h"
#include "world/connect.h"
#include "world/connect_writer.h"
#include "world/world_services.h"

#pragma once
// The contract of core/: the services every floor above uses (maths, fixed
// point, random, radix sort, digest, text table, logs and the program mode,
// resource sets, binary data files, the static set-up). Other folders include
// this header only.
#include "core/config_mgr.h"
#include "core/controls.h"
#include "core/customized_config.h"
#include "core/data_file.h"
#include "core/digest.h"
#include "core/fixed_point.h"
#include "core/interp_vector.h"
#include "core/log.h"
#include "core/maths.h"
#include "core/msgtree.h"
#include "core/photo_name.h"
#include "core/program_mode.h"
#include "core/quaternion.h"
#include "core/radix_sort.h"
#include "core/random.h"
#include "core/resfs.h"
#include "core/sound.h"
#include "core/sound_device.h"
#include "core/static_setup.h"
#include "core/version.h"
#include "core/world_ticks.h"
#include "core/world_clock.h"

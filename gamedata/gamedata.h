#pragma once
// The contract of gamedata/: the data tables (INI tables, navigation chart,
// markets, place names, class tree, object definitions, block-text tables:
// weapons and gear, asset classes, races/careers/castes; race and caste
// relations and their name tables)
// with their readers and writers. Other folders include this header only.
#include "gamedata/alliance.h"
#include "gamedata/assets.h"
#include "gamedata/block_values.h"
#include "gamedata/class_tree.h"
#include "gamedata/class_writer.h"
#include "gamedata/entity.h"
#include "gamedata/ini_tables.h"
#include "gamedata/markets.h"
#include "gamedata/names.h"
#include "gamedata/navchart.h"
#include "gamedata/objdef.h"
#include "gamedata/objdefs.h"
#include "gamedata/objdefs_writer.h"
#include "gamedata/parseable.h"
#include "gamedata/place_names.h"
#include "gamedata/weapons.h"

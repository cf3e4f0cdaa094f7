#pragma once
// The contract of gamedata/: the data tables (INI tables, navigation chart,
// markets, place names, class tree, object definitions, block-text tables)
// with their readers and writers. Other folders include this header only.
#include "gamedata/class_tree.h"
#include "gamedata/class_writer.h"
#include "gamedata/ini_tables.h"
#include "gamedata/markets.h"
#include "gamedata/navchart.h"
#include "gamedata/objdef.h"
#include "gamedata/objdefs.h"
#include "gamedata/objdefs_writer.h"
#include "gamedata/parseable.h"
#include "gamedata/place_names.h"

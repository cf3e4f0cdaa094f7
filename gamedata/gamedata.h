#pragma once
// The contract of gamedata/: the data tables (class tree, object definitions,
// block-text tables) with their readers and writers. Other folders include
// this header only.
#include "gamedata/class_tree.h"
#include "gamedata/class_writer.h"
#include "gamedata/objdef.h"
#include "gamedata/objdefs.h"
#include "gamedata/objdefs_writer.h"
#include "gamedata/parseable.h"

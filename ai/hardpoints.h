#pragma once
// Hardpoint lists: class variables of the object class tree that say what a
// class carries. The variable's number is the kind (1 weapon mounts, 2
// turrets, 3 missiles, 4 fighter-bay craft, 8 pods); its value is a list
// whose entries are structures of two elements: a count (element 0) and a
// class (element 1). An abstract class in element 1 stands for its concrete
// descendants, one of which is chosen when the entry is used.
#include <cstdint>
#include <vector>

#include "gamedata/gamedata.h"

enum : int {
    hardpoint_mounts = 1,
    hardpoint_turrets = 2,
    hardpoint_missiles = 3,
    hardpoint_bays = 4,
    hardpoint_pods = 8,
};

// The hardpoint list of that kind: the class's own variable, else its
// parents' depth first; null when there is none or it is not a list.
const class_var* hardpoint_find(const class_entry* entry, int kind);

// The number of entries of a list (0 for null).
int hardpoint_count(const class_var* list);

struct hardpoint_entry {
    int16_t count = 0;        // the low 16 bits of element 0
    int16_t object_type = 0;  // the class's object type; 0 for an abstract class or no class
    std::vector<int16_t> alternatives;  // object types of an abstract class's concrete descendants
};

// Entry i of a list. An index past the list, or an entry that is not a
// structure of two elements, ends the program through the class tree's
// fatal path (a damaged class file).
hardpoint_entry hardpoint_entry_at(const class_var& list, int i);

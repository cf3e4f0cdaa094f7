/*
 * Finds a class's hardpoint list and decodes its entries one at a time. Callers look the list up
 * by kind, take its count, then read entries 0 to count - 1; elements of an unexpected tag leave
 * the defaults.
 */
#include "ai/hardpoints.h"

#include "gamedata/gamedata.h"

const class_var* hardpoint_find(const class_entry* entry, int kind) {
    const class_var_node* node = class_find_var(entry, kind);
    if (!node || node->var.tag != class_var_list) return nullptr;
    return &node->var;
}

int hardpoint_count(const class_var* list) { return list ? int(list->elements.size()) : 0; }

hardpoint_entry hardpoint_entry_at(const class_var& list, int i) {
    const class_var& item = class_var_list_item(list, i);
    hardpoint_entry out;
    const class_var& count = class_var_element(item, 0);
    if (count.tag == class_var_number || count.tag == class_var_integer) out.count = int16_t(count.value);
    const class_var& kind = class_var_element(item, 1);
    if (kind.tag == class_var_class && kind.ref) {
        out.object_type = kind.ref->object_type;
        // Type 0 marks an abstract class, so the caller must pick from the alternatives.
        if (out.object_type == 0)
            for (const class_entry* c : kind.ref->concrete) out.alternatives.push_back(c->object_type);
    }
    return out;
}

// Class files of any shape: reading stays in bounds, a file that reads is a
// tree every lookup can walk, and writing the tree back gives a file that
// reads to the same tree.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "gamedata/gamedata.h"

namespace {

class_var_desc describe(const class_var& var) {
    class_var_desc d;
    d.tag = var.tag;
    d.value = var.value;
    for (const class_var& element : var.elements) d.elements.push_back(describe(element));
    d.values = var.values;
    if (var.text) d.text = var.text.get();
    if (var.ref) d.value = static_cast<int32_t>(var.ref - class_table.data()) + 1;
    return d;
}

std::vector<class_desc> describe_table() {
    std::vector<class_desc> out;
    for (const class_entry& entry : class_table) {
        class_desc& d = out.emplace_back();
        if (entry.name) d.name = entry.name.get();
        d.id = entry.id;
        d.object_type = entry.object_type;
        for (const class_entry* parent : entry.parents)
            d.parents.push_back(static_cast<uint16_t>(parent - class_table.data() + 1));
        for (const class_var_node* node = entry.vars(); node; node = node->next) d.vars.emplace_back(node->number, describe(node->var));
    }
    return out;
}

void touch(const class_var& var) {
    for (int i = 0; i < var.length && static_cast<size_t>(i) < var.elements.size(); ++i)
        touch(var.tag == class_var_list ? class_var_list_item(var, i) : class_var_element(var, i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!class_read(std::span<const uint8_t>(data, size), "objclass.dat").empty()) return 0;

    for (size_t i = 0; i < class_table.size(); ++i) {
        const class_entry& entry = class_table[i];
        for (int number : {0, 1, 2, 3, 7, 0x7fff}) {
            const class_var_node* node = class_find_var(&entry, number);
            if (node && node->number != number) std::abort();
        }
        for (const class_var_node* node = entry.vars(); node; node = node->next) touch(node->var);
        for (size_t j = 0; j < class_table.size() && j < 8; ++j) (void)entry.derives_from(&class_table[j]);
        if (!entry.is_abstract() || !entry.concrete.empty()) {
            int type = class_pick_concrete_type(static_cast<int>(i));
            if (type == 0) std::abort();  // only concrete classes are ever picked
        }
        if (entry.name && class_lookup_by_name(entry.name.get()) == nullptr) {
            // Only a name with a blank can be missed: the argument's blanks stand for underscores.
            bool blank = false;
            for (const char* c = entry.name.get(); *c; ++c) blank |= *c == ' ';
            if (!blank) std::abort();
        }
    }

    std::vector<class_desc> tree = describe_table();
    std::optional<std::vector<uint8_t>> again = class_file_bytes(tree);
    if (!again || !class_read(*again, "objclass.dat").empty()) std::abort();
    std::optional<std::vector<uint8_t>> third = class_file_bytes(describe_table());
    if (!third || *third != *again) std::abort();
    class_free_all();
    return 0;
}

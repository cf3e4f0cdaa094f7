// Language files of any shape, read into an empty table and merged over it:
// the table stays a search tree in key order with no two keys equal without
// regard to case, and every stored key looks up its own text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "core/core.h"
#include "platform/platform.h"

namespace {

void in_order(const text_node* node, std::string& previous, bool& first, std::set<std::string>& folded) {
    if (!node) return;
    in_order(node->less, previous, first, folded);
    if (!first && !(previous < node->key)) std::abort();
    if (!folded.insert(platform::lower_ascii(node->key)).second) std::abort();
    if (msgtree_lookup(node->key.c_str()) != node->text.c_str()) std::abort();
    previous = node->key;
    first = false;
    in_order(node->greater, previous, first, folded);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    msgtree_read_buffer(bytes.substr(0, size / 2));
    msgtree_read_buffer(bytes.substr(size / 2));
    msgtree_read_buffer(bytes);

    std::string previous;
    bool first = true;
    std::set<std::string> folded;
    in_order(text_table, previous, first, folded);
    const char* absent = "\x01 no such key";
    if (msgtree_lookup(absent) != absent) std::abort();
    msgtree_free();
    return 0;
}

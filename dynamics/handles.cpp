#include "dynamics/handles.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "core/core.h"
#include "gamedata/gamedata.h"

using platform::handle32;

namespace {

struct owned_block {
    size_t size;
    uint8_t* bytes;  // right after the record, or (made with `block_bytes_beside` off) apart
};

uint8_t* bytes_beside(owned_block* block) { return reinterpret_cast<uint8_t*>(block + 1); }

void block_release(owned_block* block) {
    if (block->bytes != bytes_beside(block)) std::free(block->bytes);
    std::free(block);
}

// A start-up table's handles (see handles_detail::startup_epoch): given out
// anew, and every earlier one stale, whenever the table was loaded anew.
template <typename T>
class startup_handles {
public:
    explicit startup_handles(handles_detail::startup_epoch& state) : state_(state) {}
    handle32 handle(std::vector<T>& table, int index) {
        sync(table);
        if (index < 0 || size_t(index) >= state_.size || size_t(index) >= platform::handle_table_base::max_slots)
            return {};
        return handle32{(state_.epoch << platform::handle_table_base::slot_bits) | uint32_t(index + 1)};
    }
    T* resolve(std::vector<T>& table, handle32 h) {
        sync(table);
        return state_.resolve(table, h);
    }
    void reset() {
        state_.data = nullptr;
        state_.size = 0;
        advance();
    }

private:
    void sync(std::vector<T>& table) {
        if (state_.current(table)) return;
        state_.data = table.data();
        state_.size = table.size();
        advance();
    }
    // The epoch takes the handle's generation bits and is never 0, so the
    // null handle never resolves.
    void advance() {
        constexpr uint32_t limit = 1u << (32 - platform::handle_table_base::slot_bits);
        state_.epoch = (state_.epoch + 1) % limit == 0 ? 1 : state_.epoch + 1;
    }
    handles_detail::startup_epoch& state_;
};

struct tables {
    platform::handle_table<object_head> heads;
    // The reverse of `heads`: a record finds its own handle when it is named
    // and when it is freed.
    std::unordered_map<const object_head*, handle32> head_of;
    platform::handle_table<owned_block> blocks;
    std::unordered_set<owned_block*> live_blocks;
    platform::handle_table<zrModel> models;
    platform::handle_table<object_group> groups;
    platform::handle_table<ti_tag> ti_tags;
    handles_detail::startup_epoch class_list_epoch, class_tree_epoch;
    startup_handles<objdef> objdefs{handles_detail::objdef_epoch};
    startup_handles<object_class_entry> class_list{class_list_epoch};
    startup_handles<class_entry> class_tree{class_tree_epoch};
};

// Never destroyed: records with static storage (the craft records) forget
// their handles in their destructors, whenever those run at exit.
tables& t() {
    static tables* instance = [] {
        auto* made = new tables;
        handles_detail::heads = &made->heads;
        return made;
    }();
    return *instance;
}

}  // namespace

platform::handle_table<object_head>* handles_detail::heads = nullptr;
handles_detail::startup_epoch handles_detail::objdef_epoch;

const objdef* handles_detail::objdef_from_handle_sync(handle32 h) { return t().objdefs.resolve(objdef_table, h); }

void (*model_release)(zrModel* model) = nullptr;
void (*items_release)(handle32 items, zrModel* own_model) = nullptr;

handle32 head_handle(const object_head* record) {
    if (!record) return {};
    auto [it, added] = t().head_of.try_emplace(record, handle32{});
    if (added) {
        it->second = t().heads.insert(const_cast<object_head*>(record));
        if (!it->second) {
            t().head_of.erase(it);
            return {};
        }
    }
    return it->second;
}

void head_forget(const object_head* record) {
    auto it = t().head_of.find(record);
    if (it == t().head_of.end()) return;
    t().heads.erase(it->second);
    t().head_of.erase(it);
}

size_t head_count() { return t().heads.size(); }

bool block_bytes_beside = true;

handle32 block_alloc(size_t bytes, const char* module_stem, int line) {
    if (bytes == 0) bytes = 1;
    owned_block* block = nullptr;
    uint8_t* data = nullptr;
    if (block_bytes_beside) {
        // One allocation for the record and its bytes: finding the bytes
        // through the handle loads the record, and its cache line holds the
        // first bytes too (the tick reads the blocks of thousands of objects).
        if (bytes <= SIZE_MAX - sizeof(owned_block))
            block = static_cast<owned_block*>(std::calloc(sizeof(owned_block) + bytes, 1));
        if (block) data = bytes_beside(block);
    } else {
        block = static_cast<owned_block*>(std::malloc(sizeof(owned_block)));
        data = static_cast<uint8_t*>(std::calloc(bytes, 1));
    }
    handle32 h;
    if (block && data) {
        *block = {bytes, data};
        h = t().blocks.insert(block);
        if (h) t().live_blocks.insert(block);
    }
    if (!h) {
        if (block && data == bytes_beside(block)) data = nullptr;
        std::free(data);
        std::free(block);
        memory_allocation_failed(module_stem, line);
        return {};
    }
    return h;
}

std::span<uint8_t> block_bytes(handle32 h) {
    owned_block* block = t().blocks.resolve(h);
    if (!block) return {};
    return {block->bytes, block->size};
}

void block_prefetch(handle32 h, size_t bytes) {
    const owned_block* block = t().blocks.resolve(h);
    if (!block) return;
    // Beside their record (block_alloc's default) the bytes follow the
    // header: the header is not read here, only asked for with them. Apart,
    // the header must be read to find them.
    const char* first = block_bytes_beside ? reinterpret_cast<const char*>(block)
                                           : reinterpret_cast<const char*>(block->bytes);
    const size_t end = std::min((block_bytes_beside ? sizeof(owned_block) : 0) + bytes, size_t(8 * 64));
    for (size_t at = 0; at < end; at += 64) __builtin_prefetch(first + at, 0, 3);
    __builtin_prefetch(first + end - 1, 0, 3);  // the block need not start a line
}

void block_free(handle32& h) {
    owned_block* block = t().blocks.resolve(h);
    if (block) {
        t().blocks.erase(h);
        t().live_blocks.erase(block);
        block_release(block);
    }
    h = {};
}

size_t block_count() { return t().blocks.size(); }

void block_free_chain(handle32& head) {
    // A chain that loops back stops at the first freed block: its handle no
    // longer resolves.
    while (head) {
        std::span<uint8_t> bytes = block_bytes(head);
        handle32 next;
        if (bytes.size() >= sizeof(handle32)) std::memcpy(&next, bytes.data(), sizeof next);
        block_free(head);
        head = next;
    }
}

platform::handle_table<zrModel>& model_handles() { return t().models; }
platform::handle_table<object_group>& group_handles() { return t().groups; }
platform::handle_table<ti_tag>& ti_tag_handles() { return t().ti_tags; }

handle32 objdef_handle(int index) { return t().objdefs.handle(objdef_table, index); }
handle32 class_list_handle(int index) { return t().class_list.handle(object_class_list, index); }
const object_class_entry* class_list_from_handle(handle32 h) { return t().class_list.resolve(object_class_list, h); }

handle32 class_tree_handle(const class_entry* entry) {
    if (!entry || class_table.empty() || entry < class_table.data() || entry >= class_table.data() + class_table.size())
        return {};
    return t().class_tree.handle(class_table, int(entry - class_table.data()));
}
class_entry* class_tree_from_handle(handle32 h) { return t().class_tree.resolve(class_table, h); }

void object_handles_reset() {
    tables& all = t();
    all.heads.clear();
    all.head_of.clear();
    // The blocks themselves are freed: nothing can reach them any more.
    for (owned_block* block : all.live_blocks) block_release(block);
    all.live_blocks.clear();
    all.blocks.clear();
    all.models.clear();
    all.groups.clear();
    all.ti_tags.clear();
    all.objdefs.reset();
    all.class_list.reset();
    all.class_tree.reset();
}

/*
 * Reads the object definitions and their class list from a binary image and keeps them in global
 * tables, where one index serves both. The image holds a count, an unused word, the fixed-size
 * records, one class-list entry per record and the fallback class. objdefs_read checks all of it
 * in local tables before it replaces the globals. The flash and texture values are looked up
 * later, on demand, and kept in the definition itself; they depend on the definition's position in
 * objdef_table, so a copy elsewhere cannot look them up.
 */
#include "gamedata/objdefs.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <memory>
#include <optional>

#include "core/core.h"
#include "gamedata/class_tree.h"
#include "platform/platform.h"

objdef_model_hooks objdef_models;
std::vector<objdef> objdef_table;
int objdef_count = 0;
std::vector<object_class_entry> object_class_list;
// Class-list indices found by model name during the read; -1 means that the list has no such
// entry.
int djp_class = -1;
int supply_platform_class = -1;
int fallback_class = 0;

static_assert(std::endian::native == std::endian::little, "records are copied as they lie in the file");

namespace {

constexpr size_t record_size = sizeof(objdef);
// Two empty strings and the int32: the least a class-list entry can take.
constexpr size_t min_class_entry_size = 3 + 3 + 4;

std::string fault(const char* file_name, const std::string& what) {
    return std::string("Error Loading ") + file_name + ": " + what;
}

std::string at(const char* what, size_t index) { return std::string(what) + " " + std::to_string(index); }

// The effect texture names the definitions keep, by handle; they go with the
// table they were made for.
platform::handle_table<std::string> effect_name_handles;
// Owns the strings, while the handle table is given plain pointers to them. Each string has its
// own allocation, so its address stays the same when this vector grows.
std::vector<std::unique_ptr<std::string>> effect_names;

// The handles go first, so that none is left referring to a destroyed string.
void effect_names_free() {
    effect_name_handles.clear();
    effect_names.clear();
}

}  // namespace

// Returns "" on success or the fault text, in which case the loaded tables stay as they were.
std::string objdefs_read(std::span<const uint8_t> image, const char* file_name) {
    byte_reader in(image);
    uint16_t count = in.u16();
    in.u16();  // not used
    if (!in.ok()) return fault(file_name, "the file is too short for its header");
    // Rejects an impossible count before anything is allocated. Each definition needs at least 213
    // + 10 bytes, and the final 2 are the fallback class: 100 definitions need 22302 bytes after
    // the header.
    if (in.remaining() < count * (record_size + min_class_entry_size) + 2)
        return fault(file_name, std::to_string(count) + " definitions do not fit in the file");

    std::vector<objdef> table(count);
    std::vector<object_class_entry> classes(count);
    for (objdef& def : table) in.bytes(&def, record_size);  // fits: checked above

    int djp = -1, supply = -1;
    for (size_t i = 0; i < count; ++i) {
        object_class_entry& entry = classes[i];
        if (const char* bad = read_nul_string(in, entry.name)) return fault(file_name, at("class-list entry", i) + ": " + bad);
        if (const char* bad = read_nul_string(in, entry.second)) return fault(file_name, at("class-list entry", i) + ": " + bad);
        entry.flags = in.i32();
        if (!in.ok()) return fault(file_name, at("the file ends in class-list entry", i));

        objdef& def = table[i];
        // The records are copied byte for byte, so these handles hold whatever the file had there
        // and would mean nothing to the handle tables of this run.
        def.turret_mounts = def.mount_data = def.tube_data = def.bay_data = def.pod_data = def.effect_texture = {};
        def.bottom_distance = -1.0f;
        // Without a break, the last matching entry wins if a name occurs twice. Either of the two
        // supply names sets the same index.
        if (platform::equal_nocase(entry.name, "DJP.3D")) djp = static_cast<int>(i);
        if (platform::equal_nocase(entry.name, "SUPPLY_PLATFORM.3D") || platform::equal_nocase(entry.name, "MFB.3D"))
            supply = static_cast<int>(i);
    }
    uint16_t fallback = in.u16();
    if (!in.ok()) return fault(file_name, "the file ends before the fallback class");
    // This also refuses a file with no definitions, since no fallback index is below a count of 0.
    if (fallback >= count)
        return fault(file_name, "fallback class " + std::to_string(fallback) + " is not one of the " +
                                    std::to_string(count) + " definitions");

    // From here on nothing can return a fault. The kept names belong to the old definitions, and
    // the new ones start with cleared handles.
    effect_names_free();
    objdef_table = std::move(table);
    object_class_list = std::move(classes);
    objdef_count = count;
    djp_class = djp;
    supply_platform_class = supply;
    fallback_class = fallback;
    return {};
}

void objdefs_load(int set, const char* file_name) {
    log_printf("Loading %s\n", file_name);
    if (!resource_read_or_exit(set, file_name, objdefs_read)) {
        log_printf("%s %s\n", msgtree_lookup("ERROR_LOADING"), file_name);
        // The missing-file message names the file in capitals, "OBJDEFS.DAT".
        fatal_exit("Error Loading " + platform::upper_ascii(file_name), 1);
    }
}

// Runs the same reader on an image already in memory and hands its result to fatal_on_fault.
void objdefs_load_buffer(std::span<const uint8_t> image, const char* file_name) {
    fatal_on_fault(objdefs_read(image, file_name));
}

void objdefs_free() {
    effect_names_free();
    objdef_table.clear();
    object_class_list.clear();
    objdef_count = 0;
    djp_class = supply_platform_class = -1;
    fallback_class = 0;
}

namespace {

// The definition's place in the table (its object type and class-list
// index), or nothing for a definition outside it.
std::optional<int> table_index(const objdef& def) {
    // Compares addresses as integers, because ordering pointers that may belong to different
    // arrays has no specified result. A definition 426 bytes past the start has index 426 / 213 =
    // 2.
    const auto at = reinterpret_cast<uintptr_t>(&def), first = reinterpret_cast<uintptr_t>(objdef_table.data());
    if (objdef_table.empty() || at < first || at >= first + objdef_table.size() * sizeof(objdef)) return std::nullopt;
    return int((at - first) / sizeof(objdef));
}

// The class variable `number` of the definition's class as a number, or
// nothing: a definition outside the table, an object type without a class,
// no such variable or one that holds no number.
std::optional<int32_t> flash_variable(const objdef& def, int number) {
    const std::optional<int> index = table_index(def);
    if (!index) return std::nullopt;
    const class_entry* entry = class_lookup_by_type(*index);
    const class_var_node* node = entry ? class_find_var(entry, number) : nullptr;
    if (!node || (node->var.tag != class_var_number && node->var.tag != class_var_integer)) return std::nullopt;
    return node->var.value;
}

// The variable holds hundredths: 150 gives 1.5, and a missing one gives 1.0.
float flash_size(const objdef& def, int number) {
    const std::optional<int32_t> value = flash_variable(def, number);
    return value ? float(*value) * 0.01f : 1.0f;
}

}  // namespace

int objdef::muzzle_flash_kind() const {
    // A negative cache means not looked up yet, so the result is raised to at least 0. Absence is
    // kept as 0 as well, so the class tree must be ready before the first call.
    if (flash_kind_cache < 0) flash_kind_cache = std::max<int32_t>(0, flash_variable(*this, 30).value_or(0));
    return flash_kind_cache;
}

float objdef::muzzle_flash_size() const {
    if (muzzle_flash_size_cache < 0) muzzle_flash_size_cache = flash_size(*this, 31);
    return muzzle_flash_size_cache;
}

float objdef::turret_flash_size() const {
    if (turret_flash_size_cache < 0) turret_flash_size_cache = flash_size(*this, 32);
    return turret_flash_size_cache;
}

// Tries the kept answer first, then asks the model hooks. The returned pointer lasts until the
// definitions are loaded again or freed.
const char* objdef::effect_texture_name() const {
    if (const std::string* kept = effect_name_handles.resolve(effect_texture)) return kept->empty() ? nullptr : kept->c_str();
    const std::optional<int> index = table_index(*this);
    // Returns without keeping anything, so a later call can still succeed once the hook is filled.
    if (!index || !objdef_models.effect_tag_name) return nullptr;
    // An empty text keeps the answer that the class has none.
    const char* tag = objdef_models.effect_tag_name(*index);
    if (objdef_models.effect_tag_count) effect_model_value = objdef_models.effect_tag_count(*index);
    // A tag "Flash" becomes "flash.tga"; a null or empty tag is stored as an empty string, which
    // the first line of this method turns back into null.
    auto name = std::make_unique<std::string>(tag && *tag ? platform::lower_ascii(std::string(tag) + ".tga") : "");
    effect_texture = effect_name_handles.insert(name.get());
    if (!effect_texture) return nullptr;  // the table is full: asked again next time
    effect_names.push_back(std::move(name));
    const std::string& kept = *effect_names.back();
    return kept.empty() ? nullptr : kept.c_str();
}

#include "gamedata/objdefs.h"

#include <bit>
#include <cstdio>

#include "core/core.h"
#include "platform/platform.h"

std::vector<objdef> objdef_table;
int objdef_count = 0;
std::vector<object_class_entry> object_class_list;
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

}  // namespace

std::string objdefs_read(std::span<const uint8_t> image, const char* file_name) {
    byte_reader in(image);
    uint16_t count = in.u16();
    in.u16();  // not used
    if (!in.ok()) return fault(file_name, "the file is too short for its header");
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
        def.turret_mounts = def.mount_data = def.tube_data = def.bay_data = def.pod_data = def.runtime_189 = {};
        def.bottom_distance = -1.0f;
        if (platform::equal_nocase(entry.name, "DJP.3D")) djp = static_cast<int>(i);
        if (platform::equal_nocase(entry.name, "SUPPLY_PLATFORM.3D") || platform::equal_nocase(entry.name, "MFB.3D"))
            supply = static_cast<int>(i);
    }
    uint16_t fallback = in.u16();
    if (!in.ok()) return fault(file_name, "the file ends before the fallback class");
    if (fallback >= count)
        return fault(file_name, "fallback class " + std::to_string(fallback) + " is not one of the " +
                                    std::to_string(count) + " definitions");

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

void objdefs_load_buffer(std::span<const uint8_t> image, const char* file_name) {
    fatal_on_fault(objdefs_read(image, file_name));
}

void objdefs_free() {
    objdef_table.clear();
    object_class_list.clear();
    objdef_count = 0;
    djp_class = supply_platform_class = -1;
    fallback_class = 0;
}

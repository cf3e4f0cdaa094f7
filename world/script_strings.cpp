// The scenario's string table and name.
#include "world/script_strings.h"

#include <cstring>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "player/player.h"

// Finds the running scenario's name and keeps that scenario's string table in memory for lookup by
// index. The table loads lazily: script_string calls script_strings_load when the vector is empty,
// so emptiness is the only mark of "not loaded". Loading takes the name from scenario_name, copies
// the file image and parses it with script_strings_read. strings_file_bytes goes the other way,
// building an image from texts, and touches no shared state.
std::vector<std::string> script_strings;
const char* (*mp_scenario_name)() = nullptr;

namespace {

constexpr size_t index_entry = 20;
constexpr size_t max_scenario_name = 31;

// The name becomes part of a file name, so dots, slashes and spaces are refused; null counts as
// length 0 and fails too.
bool good_scenario(const char* name) {
    const size_t n = name ? std::strlen(name) : 0;
    if (n == 0 || n > max_scenario_name) return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

}  // namespace

const char* scenario_name() {
    // The returned pointer may refer to this buffer, which the next call overwrites. The extra
    // byte holds a terminator for a field filled to its last character.
    static char local[sizeof(GAMER_CLASS::scenario_file) + 1];
    const char* name = nullptr;
    if (multiplayer_program && (network_client || dedicated_server)) {
        name = mp_scenario_name ? mp_scenario_name() : "MP0000";
    } else if (gamer) {
        std::memcpy(local, gamer->scenario_file, sizeof gamer->scenario_file);
        local[sizeof gamer->scenario_file] = 0;
        name = local;
    }
    return good_scenario(name) ? name : nullptr;
}

std::string script_strings_read(std::span<const uint8_t> image, std::vector<std::string>& out) {
    byte_reader in(image);
    const int32_t count = in.i32();
    if (!in.ok()) return "the file ends before its count";
    if (count < 0) return "a negative count";
    // Checked before the vector is sized, so a wild count allocates nothing. A 64-byte image has
    // room for 60 / 20 = 3 entries, so a count of 4 is refused.
    if (size_t(count) > (image.size() - 4) / index_entry) return std::to_string(count) + " entries do not fit the file";
    std::vector<std::string> texts(static_cast<size_t>(count));
    for (int32_t i = 1; i < count; ++i) {
        int32_t offset;
        std::memcpy(&offset, image.data() + 4 + index_entry * size_t(i), sizeof offset);
        // At least one byte must follow the two skipped ones: in a 50-byte image offset 47 passes
        // and 48 does not.
        if (offset < 0 || size_t(offset) + 2 >= image.size())
            return "entry " + std::to_string(i) + " lies outside the file";
        const uint8_t* text = image.data() + offset + 2;
        const void* end = std::memchr(text, 0, image.size() - size_t(offset) - 2);
        if (!end) return "entry " + std::to_string(i) + " has no end";
        texts[size_t(i)].assign(reinterpret_cast<const char*>(text), static_cast<const uint8_t*>(end) - text);
    }
    out = std::move(texts);
    return {};
}

void script_strings_load() {
    const char* scenario = scenario_name();
    const std::string file = std::string(scenario ? scenario : "") + ".DAT";
    const std::string refused = std::string(msgtree_lookup("SCRIPT_BAD_ACM")) + " " + file;
    std::span<const uint8_t> image;
    if (!scenario || !resource_image(gamedata_set, file.c_str(), image)) fatal_exit(refused, 1);
    // Copied out of the sets' shared read buffer before it is parsed.
    const std::vector<uint8_t> copy(image.begin(), image.end());
    const std::string fault = script_strings_read(copy, script_strings);
    if (!fault.empty()) {
        log_printf("%s: %s\n", file.c_str(), fault.c_str());
        fatal_exit(refused, 1);
    }
    // A table of no entries still counts as loaded: entry 0 stands.
    if (script_strings.empty()) script_strings.emplace_back();
}

// The pointer belongs to the table and dies when the table is freed or replaced.
const char* script_string(int index) {
    if (script_strings.empty()) script_strings_load();
    if (index < 0 || size_t(index) >= script_strings.size()) return "";
    return script_strings[size_t(index)].c_str();
}

// Swapping with a temporary also releases the capacity, which clear() would keep.
void script_strings_free() { std::vector<std::string>().swap(script_strings); }

std::optional<std::vector<uint8_t>> strings_file_bytes(const std::vector<std::string>& texts) {
    const size_t count = texts.empty() ? 1 : texts.size();
    size_t size = 4 + index_entry * count;
    std::vector<int32_t> offsets(count, 0);
    for (size_t i = 1; i < texts.size(); ++i) {
        if (texts[i].find('\0') != std::string::npos) return std::nullopt;
        // Records follow the index in order. For {"", "AB", "C"} the index ends at 4 + 3 x 20 =
        // 64, so "AB" starts at 64 and "C" at 64 + 5 = 69.
        offsets[i] = int32_t(size);
        size += 2 + texts[i].size() + 1;
        if (size > size_t(INT32_MAX)) return std::nullopt;
    }
    byte_writer out;
    out.i32(int32_t(count));
    for (size_t i = 0; i < count; ++i) {
        out.i32(offsets[i]);
        for (int k = 0; k < 16; ++k) out.u8(0);
    }
    for (size_t i = 1; i < texts.size(); ++i) {
        out.u16(0);
        out.bytes(texts[i].data(), texts[i].size());
        out.u8(0);
    }
    return out.take();
}

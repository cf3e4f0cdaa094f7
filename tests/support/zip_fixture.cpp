#include "tests/support/zip_fixture.h"

#include <cstring>
#include <fstream>

#include "platform/platform.h"

namespace qvtest {

namespace {

uint32_t get(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes; i-- > 0;) v = v << 8 | static_cast<uint8_t>(b[at + i]);
    return v;
}

void put16(std::string& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xff);
    b[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

bool write_zip_for_tests(std::string_view path, const std::vector<zip_test_member>& members) {
    std::vector<platform::zip_new_member> plain;
    plain.reserve(members.size());
    for (const zip_test_member& m : members) plain.push_back({m.name, m.bytes, m.stored});
    auto bytes = platform::zip_archive_bytes(plain);
    if (!bytes || bytes->size() < 22) return false;
    // The writer stamps one valid date through libzip; the stored fields are
    // patched in place in each central and local header (small archives: no
    // zip64, no comment, so the end record closes the file).
    std::string& b = *bytes;
    size_t eocd = b.size() - 22;
    if (std::memcmp(b.data() + eocd, "PK\5\6", 4) != 0 || get(b, eocd + 10, 2) != members.size()) return false;
    size_t pos = get(b, eocd + 16, 4);
    for (const zip_test_member& m : members) {
        if (pos + 46 > b.size() || std::memcmp(b.data() + pos, "PK\1\2", 4) != 0) return false;
        put16(b, pos + 12, m.dos_time);
        put16(b, pos + 14, m.dos_date);
        size_t local = get(b, pos + 42, 4);
        if (local + 30 > b.size() || std::memcmp(b.data() + local, "PK\3\4", 4) != 0) return false;
        put16(b, local + 10, m.dos_time);
        put16(b, local + 12, m.dos_date);
        pos += 46 + get(b, pos + 28, 2) + get(b, pos + 30, 2) + get(b, pos + 32, 2);
    }
    std::ofstream out{std::string(path), std::ios::binary | std::ios::trunc};
    out.write(b.data(), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace qvtest

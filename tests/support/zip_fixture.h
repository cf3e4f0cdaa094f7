#pragma once
// Zip archives for tests: members with exactly the stored date and time a
// test asks for, including dates no calendar has, which the game's reader
// must survive. The game never writes an archive; the data builder's writer
// (platform::zip_archive_bytes) stamps one fixed date.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qvtest {

// Packed MS-DOS date and time fields as a zip directory stores them.
constexpr uint16_t zip_dos_date(int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr uint16_t zip_dos_time(int hour, int minute, int second) {
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

struct zip_test_member {
    std::string name;
    std::string bytes;
    uint16_t dos_date = zip_dos_date(2000, 1, 1);
    uint16_t dos_time = 0;
    bool stored = false;  // kept uncompressed instead of deflated
};

// Writes the archive; false when it cannot be made or written.
bool write_zip_for_tests(std::string_view path, const std::vector<zip_test_member>& members);

}  // namespace qvtest

// Archives of the data builder: read back by the game's zip layer, stamped
// with the fixed date in every time zone, and refused when a name is bad.
#include "platform/zip_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/zip.h"

namespace {

using platform::zip_new_member;

// Runs the body with TZ set, restoring the old zone after.
class ScopedZone {
public:
    explicit ScopedZone(const char* zone) {
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned. had_ keeps an unset TZ apart from one set to an empty text, since the
        // destructor must restore each differently.
        if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library's zone data is refreshed after the variable changes, as in the
        // constructor.
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

// A long run of one byte, a name with a directory, and a member without any bytes, which must
// still be listed and read back.
const std::vector<zip_new_member> members = {
    {"objclass.dat", std::string(300, 'c')},
    {"sub/connect.dat", "regions"},
    {"empty.ini", ""},
};

TEST(ZipWriter, MembersReadBackInOrderWithTheFixedStamp) {
    std::optional<std::string> bytes = platform::zip_archive_bytes(members, {2031, 7, 9, 12, 30, 44});
    ASSERT_TRUE(bytes);
    auto archive = platform::zip_archive::open_bytes(*bytes);
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->members().size(), members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const platform::zip_member& m = archive->members()[i];
        EXPECT_EQ(m.name, members[i].name);
        std::string data(m.size, '\0');
        ASSERT_EQ(archive->read(i, data.data()), platform::zip_read_status::ok);
        EXPECT_EQ(data, members[i].bytes);
        ASSERT_TRUE(m.mtime_valid);
        // The stored fields are read as if they were UTC: 22469 days * 86400 + 45044 seconds =
        // 1941366644. A zip stamp counts seconds in steps of two, so the even 44 survives
        // unchanged.
        EXPECT_EQ(m.mtime, 1941366644) << "2031-07-09 12:30:44 as stored, no zone applied";
    }
}

TEST(ZipWriter, TheSameMembersGiveTheSameBytesInEveryTimeZone) {
    std::optional<std::string> utc, east, west;
    {
        // Each zone has its own block, so the former one is restored before the next is set.
        ScopedZone zone("UTC0");
        utc = platform::zip_archive_bytes(members);
    }
    {
        // POSIX zone texts count hours west of Greenwich, so -5:30 means five and a half hours
        // east.
        ScopedZone zone("IST-5:30");  // POSIX zone texts need no zone database
        east = platform::zip_archive_bytes(members);
    }
    {
        ScopedZone zone("EST5EDT,M3.2.0,M11.1.0");
        west = platform::zip_archive_bytes(members);
    }
    ASSERT_TRUE(utc && east && west);
    EXPECT_EQ(*utc, *east);
    EXPECT_EQ(*utc, *west);
}

TEST(ZipWriter, BadNamesAreRefusedAndNoMembersIsAnEmptyArchive) {
    std::string error;
    // Two members of one name are refused even though their bytes differ.
    EXPECT_FALSE(platform::zip_archive_bytes({{"a.ini", "1"}, {"a.ini", "2"}}, {}, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(platform::zip_archive_bytes({{"", "x"}}, {}, &error));

    std::optional<std::string> empty = platform::zip_archive_bytes({});
    ASSERT_TRUE(empty);
    auto archive = platform::zip_archive::open_bytes(*empty);
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->members().empty());
}

}  // namespace

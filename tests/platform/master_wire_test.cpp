// The server lists' datagrams: what the reader refuses, a description split
// over datagrams of at most 1,200 bytes that reads back in order, and a
// player's name that cannot add lines.
#include "platform/master_wire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ms_pair;

bool master_wire_read(const std::string& bytes, platform::ms_kind& kind, std::vector<ms_pair>& pairs) {
    return platform::ms_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kind, pairs);
}

TEST(MasterWire, TheReaderRefusesWhatIsNotOurs) {
    const std::string head("QVMS\x01\x01", 6);
    struct row {
        const char* what;
        std::string bytes;
        bool ok;
        size_t pairs;
    };
    const row rows[] = {
        {"header alone", head, true, 0},
        {"two lines", head + "hostname=Ravelin\nmap=MP0001\n", true, 2},
        {"value with '='", head + "rule.x=a=b\n", true, 1},
        {"empty value", head + "password=\n", true, 1},
        {"short header", std::string("QVMS\x01", 5), false, 0},
        {"other magic", std::string("QVMX\x01\x01", 6), false, 0},
        {"other version", std::string("QVMS\x02\x01", 6), false, 0},
        {"kind 0", std::string("QVMS\x01\x00", 6), false, 0},
        {"kind 9", std::string("QVMS\x01\x09", 6), false, 0},
        {"line without end", head + "map=MP0001", false, 0},
        {"line without '='", head + "map\n", false, 0},
        {"empty key", head + "=x\n", false, 0},
        {"key with a blank", head + "a b=x\n", false, 0},
        {"oversize", head + "k=" + std::string(1200, 'v') + "\n", false, 0},
    };
    for (const row& r : rows) {
        platform::ms_kind kind{};
        std::vector<ms_pair> pairs;
        EXPECT_EQ(master_wire_read(r.bytes, kind, pairs), r.ok) << r.what;
        if (r.ok) EXPECT_EQ(pairs.size(), r.pairs) << r.what;
    }
}

TEST(MasterWire, ADescriptionSplitsOverDatagramsAndReadsBackInOrder) {
    std::vector<ms_pair> pairs;
    for (int i = 0; i < 40; ++i)
        pairs.push_back({"player." + std::to_string(i) + ".name", std::string(60, char('a' + i % 26))});
    pairs.push_back({"bad key", "left out"});
    pairs.push_back({"name", "Evil\nmap=MP9999\r"});
    const std::vector<std::string> datagrams = platform::ms_encode(platform::ms_heartbeat, pairs);
    ASSERT_GT(datagrams.size(), 1u);
    std::vector<ms_pair> back;
    for (const std::string& d : datagrams) {
        EXPECT_LE(d.size(), platform::ms_max_datagram);
        platform::ms_kind kind{};
        std::vector<ms_pair> part;
        ASSERT_TRUE(master_wire_read(d, kind, part));
        EXPECT_EQ(kind, platform::ms_heartbeat);
        back.insert(back.end(), part.begin(), part.end());
    }
    pairs.erase(pairs.end() - 2);
    pairs.back().value = "Evil map=MP9999 ";  // one line, its own value
    EXPECT_EQ(back, pairs);
}

}  // namespace

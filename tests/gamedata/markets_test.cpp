// The markets of the chart's places over small hand-made tables: set-up with
// special goods and origin codes, repricing, drift, restock with the
// special-item date rule, and the saved form (round trip, unknown names,
// damaged sections).
#include "gamedata/markets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/core.h"
#include "gamedata/ini_tables.h"
#include "gamedata/navchart.h"

namespace {

class Markets : public ::testing::Test {
protected:
    void SetUp() override {
        item_table.assign(item_row_count, item_entry{});
        for (int i = 0; i < item_row_count; ++i) {
            item_entry& e = item_table[i];
            e.price = 100 + i;
            e.maximum_inventory_ = 400;
            std::memcpy(e.item_type, i % 2 ? "WP" : "SP", 3);
        }
        item_table[7].maximum_inventory_ = 5;  // c = 0 x ..., raised to 2
        item_table[8].maximum_inventory_ = 32000;  // c above 50000 is capped
        nav_points.clear();
        add_place("ALPHA", "SP", 1, 1, 2);  // special goods
        add_place("BETA STATION", "HU", 0, 0, 5);  // none
        add_place("GAMMA REACH OUTPOST", "WP", 2, 1, 0);
        base_table.clear();
        for (const nav_point& p : nav_points) {
            base_entry b;
            b.name = p.name;
            base_table.push_back(b);
        }
        base_table.push_back(base_entry{});
        crt::srand(1234);
        markets::set_up();
    }
    void TearDown() override {
        markets::release();
        item_table.clear();
        nav_points.clear();
        base_table.clear();
    }
    static void add_place(const char* name, const char* origin, int level, int special, int size) {
        nav_point p{};
        p.name = name;
        std::strcpy(p.origin_code_, origin);
        p.market_level = static_cast<uint8_t>(level);
        p.allows_special_goods_ = static_cast<uint8_t>(special);
        p.market_size_ = static_cast<uint8_t>(size);
        nav_points.push_back(p);
    }
    static std::string fault_of(const std::vector<uint8_t>& bytes) {
        byte_reader in(bytes);
        return markets::load(in);
    }
};

TEST_F(Markets, SetUpFollowsThePlaceAndTheItemRows) {
    ASSERT_EQ(markets::count(), 3);
    for (int i = 0; i < 3; ++i) {
        const market& m = *markets::at(i);
        EXPECT_EQ(m.place, i);
        EXPECT_FLOAT_EQ(m.level, 100.0f + 10.0f * nav_points[i].market_level);
        EXPECT_GE(m.countdown, 3600);
        EXPECT_LE(m.countdown, 10800);
        EXPECT_GE(m.variation, 0.0f);
        EXPECT_LE(m.variation, 1.0f);
        for (int item = 435; item <= 444; ++item) EXPECT_EQ(m.stock[item], 0) << item;
    }
    const market& alpha = *markets::at(0);  // origin SP: even items are local
    const market& beta = *markets::at(1);   // HU: every item foreign, no special goods
    // c = 400 / 10 x (size + 10); a foreign stock may be 5/4 of it.
    for (int item = 0; item < 416; ++item) {
        if (item == 7 || item == 8) continue;
        EXPECT_LE(alpha.stock[item], item % 2 ? 40 * 12 * 5 / 4 : 40 * 12) << item;
        EXPECT_GE(beta.stock[item], 1) << item;  // a foreign stock of 0 becomes 1
        EXPECT_LE(beta.stock[item], 40 * 15 * 5 / 4) << item;
    }
    EXPECT_LE(alpha.stock[7], 2);  // c raised to 2
    EXPECT_LE(alpha.stock[8], 50000 * 5 / 4);
    // Prices: level - 10 for a local item, level + 10 for a foreign one.
    EXPECT_EQ(alpha.prices[10], (100 + 10) * (110 - 10) / 100);
    EXPECT_EQ(alpha.prices[11], (100 + 11) * (110 + 10) / 100);
    EXPECT_EQ(beta.prices[10], (100 + 10) * (100 + 10) / 100);
    for (int item = 416; item <= 434; ++item) {
        EXPECT_EQ(beta.stock[item], 0) << item;
        EXPECT_EQ(beta.prices[item], 0) << item;
        EXPECT_GT(alpha.prices[item], 0) << item;
    }
    EXPECT_EQ(markets::at(3), nullptr);
    EXPECT_EQ(market_for_base(3), nullptr);
    EXPECT_EQ(market_for_base(-1), nullptr);
}

TEST_F(Markets, RepriceFollowsTheLevelAndKeepsTheStock) {
    market& m = *market_for_base(0);
    m.level = 200;
    const int32_t stock = m.stock[10];
    ASSERT_EQ(market_for_base(0), &m);  // repriced on the way
    EXPECT_EQ(m.prices[10], 110 * 190 / 100);
    EXPECT_EQ(m.prices[11], 111 * 210 / 100);
    EXPECT_EQ(m.stock[10], stock);
    market& b = *market_for_base(1);
    for (int item = 416; item <= 434; ++item) EXPECT_EQ(b.prices[item], 0);
}

TEST_F(Markets, DriftJumpsBackIntoRangeAndRedrawsOnTheCountdown) {
    market& m = *markets::at(0);
    for (int k = 0; k < 50; ++k) {
        m.level = 9.5f;
        m.drift(1);
        if (m.level < 10) {
            EXPECT_GE(m.level, 7.0f);
            EXPECT_LE(m.level, 14.0f);
        }
        m.level = 476;
        m.drift(1);
        EXPECT_GE(m.level, 475.0f);
        EXPECT_LE(m.level, 525.0f);
    }
    m.level = 200;
    m.countdown = 3;
    m.drift(2);
    EXPECT_EQ(m.countdown, 1);
    m.drift(2);
    EXPECT_GE(m.countdown, 3600);
    // One minute moves the level by at most 2 x 1/720.
    m.level = 200;
    m.drift(1);
    EXPECT_NEAR(m.level, 200.0f, 2.0f / 720.0f + 1e-4f);
    markets::drift_all(1);  // every market, no fault
}

TEST_F(Markets, RestockGivesSpecialItemsOnlyAfterTheStartAndOnePerCall) {
    market& alpha = *markets::at(0);
    market& beta = *markets::at(1);
    for (int k = 0; k < 200; ++k) {
        markets::restock_base(0, special_items_from_minutes - 1);
        markets::restock_base(1, special_items_from_minutes + 99999);
    }
    for (int item = 435; item <= 444; ++item) EXPECT_EQ(alpha.stock[item], 0) << item;
    for (int item = 416; item <= 434; ++item) EXPECT_EQ(beta.stock[item], 0) << item;
    for (int item = 0; item < market_item_count; ++item) {
        EXPECT_GE(alpha.stock[item], 0);
        EXPECT_LE(alpha.stock[item], market_stock_limit);
    }
    int given_before = 0;
    for (int k = 0; k < 40; ++k) {
        markets::restock_base(0, special_items_from_minutes);
        int given = 0;
        for (int item = 435; item <= 444; ++item) given += alpha.stock[item];
        EXPECT_LE(given - given_before, 1);
        given_before = given;
    }
    EXPECT_GT(given_before, 0);  // 40 chances of 1 in 10
    for (int item = 345; item <= 348; ++item) EXPECT_EQ(beta.stock[item], markets::at(1)->stock[item]);
    markets::restock_base(7, 0);  // outside the table: nothing
}

TEST_F(Markets, TheStartDateIsTheCampaignsFirstEvening) {
    // 1 January 3000 counts with the calendar of 1976; 04/04/3035 21:00 is
    // 12,877 days and 21 hours later.
    EXPECT_EQ(campaign_start_minutes, 12877 * 1440 + 21 * 60);
}

TEST_F(Markets, SaveThenLoadKeepsEveryMarket) {
    markets::at(1)->level = 321.5f;
    markets::at(1)->stock[5] = 777;
    markets::at(2)->prices[460] = -4;
    std::vector<market> before;
    for (int i = 0; i < 3; ++i) before.push_back(*markets::at(i));
    const std::vector<uint8_t> saved = markets::save();

    // The form: length text, name, 3,720 bytes, per market; "0" at the end.
    ASSERT_EQ(saved.size(), 3u * 3720 + 1 + 5 + 2 + 12 + 2 + 19 + 1);
    EXPECT_EQ(std::string(saved.begin(), saved.begin() + 6), "5ALPHA");
    EXPECT_EQ(std::string(saved.begin() + 6 + 3720, saved.begin() + 6 + 3720 + 14), "12BETA STATION");
    EXPECT_EQ(saved.back(), '0');

    const market* address = markets::at(1);
    const platform::handle32 bound = market_handle(address);
    crt::srand(99);
    byte_reader in(saved);
    ASSERT_EQ(markets::load(in), "");
    EXPECT_EQ(in.remaining(), 0u);
    for (int i = 0; i < 3; ++i) {
        const market& m = *markets::at(i);
        EXPECT_EQ(m.level, before[i].level) << i;
        EXPECT_EQ(m.place, before[i].place) << i;
        EXPECT_EQ(std::memcmp(m.stock, before[i].stock, sizeof m.stock), 0) << i;
        EXPECT_EQ(std::memcmp(m.prices, before[i].prices, sizeof m.prices), 0) << i;
    }
    // Markets stay where they were, so a binding keeps its market.
    EXPECT_EQ(markets::at(1), address);
    EXPECT_EQ(market_from_handle(bound), address);
}

TEST_F(Markets, LoadSkipsUnknownNamesAndFindsNamesInAnyCase) {
    markets::at(0)->stock[3] = 4444;
    markets::at(1)->stock[3] = 3333;
    std::vector<uint8_t> saved = markets::save();
    // Rename ALPHA to a base nobody knows, BETA STATION to lower case.
    std::memcpy(saved.data() + 1, "ZZZZZ", 5);
    std::memcpy(saved.data() + 6 + 3720 + 2, "beta station", 12);
    markets::at(1)->stock[3] = 5555;
    std::vector<uint8_t> with_blanks = {' ', ' '};
    with_blanks.insert(with_blanks.end(), saved.begin(), saved.end());
    const int32_t beta_saved = 3333;
    crt::srand(5);
    byte_reader in(with_blanks);
    EXPECT_EQ(markets::load(in), "");
    EXPECT_EQ(markets::at(1)->stock[3], beta_saved);
    EXPECT_NE(markets::at(0)->stock[3], 4444);  // skipped: a fresh set-up
}

TEST_F(Markets, DamagedSectionsFaultWithoutReadingPastTheEnd) {
    const std::vector<uint8_t> saved = markets::save();
    for (size_t cut = 0; cut < saved.size(); cut += (cut < 40 ? 1 : 97)) {
        std::vector<uint8_t> part(saved.begin(), saved.begin() + cut);
        EXPECT_NE(fault_of(part), "") << cut;
    }
    struct bad {
        std::string bytes;
        const char* fault;
    };
    for (const bad& b : {bad{"64" + std::string(64, 'A'), "longer than 63"}, {"X", "not a number"},
                         {"3AB", "cut short"}, {"5ALPHA" + std::string(100, '\0'), "cut short"},
                         {"", "before its end mark"}, {"99999999999999999999", "longer than 63"}}) {
        const std::vector<uint8_t> bytes(b.bytes.begin(), b.bytes.end());
        EXPECT_NE(fault_of(bytes).find(b.fault), std::string::npos) << b.bytes.substr(0, 10);
    }
    // A record whose place lies outside the chart or whose level is not a number.
    for (int field : {0, 1}) {
        std::vector<uint8_t> bytes = saved;
        const uint32_t value = field == 0 ? 0x7FC00000u : 77u;  // NaN level, place 77
        std::memcpy(bytes.data() + 6 + 4 * field, &value, 4);
        EXPECT_NE(fault_of(bytes), "") << field;
    }
}

}  // namespace

#pragma once
// The markets of the chart's places: market i belongs to place i of the chart
// and base i of LBASES.INI. A stock and a price for each tradeable item, a
// price level that drifts with game time and two values drawn anew every few
// game days. gamedata_load sets them up after the other tables; the player's
// command state binds the market of its base by handle.
//
// Every random draw comes from the game's one generator (core/random.h), in
// the order given in markets.cpp, so runs repeat exactly.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"

class byte_reader;

constexpr int market_item_slots = 464;
constexpr int market_item_count = 461;  // items 0..460 are traded
constexpr int32_t market_stock_limit = 0x3FFFFFFF;
// The saved bytes of one market: level, place, stocks and prices.
constexpr int market_record_bytes = 3720;

struct market {
    float level = 0;  // price level, percent of the base price
    int32_t stock[market_item_slots] = {};
    int32_t prices[market_item_slots] = {};
    int32_t place = 0;
    float variation = 0;      // 0..1, drawn anew with the countdown
    uint8_t market_flag = 0;  // true with chance 1 in 3, drawn anew with the countdown
    int32_t countdown = 0;    // game minutes until the next new draw

    // Stock and prices from the place's market parameters and the item rows.
    void set_up();
    // Prices again from the level; the stock stays.
    void reprice();
    // The level drifts by m game minutes; the countdown runs.
    void drift(int m);
    // Docking resupply; `clock_minutes` is the campaign clock (special items
    // come only three days after the campaign's start).
    void restock(int32_t clock_minutes);
};

// The campaign clock at 04/04/3035 21:00, the start of the campaign, and the
// first minute at which a restock may give a special item.
constexpr int32_t campaign_start_minutes = 18544140;
constexpr int32_t special_items_from_minutes = campaign_start_minutes + 4320;

namespace markets {

// One market per place of the chart, set up afresh. Markets already there
// stay at their addresses (and handles); extra ones are freed.
void set_up();
int count();
// Market i, or null outside the table.
market* at(int i);
// Every market drifts by `minutes`.
void drift_all(int minutes);
// Docking resupply at base i (nothing outside the table).
void restock_base(int i, int32_t clock_minutes);
// The saved form: per market the base name's length as decimal text, the
// name, 3,720 bytes; then "0". Markets whose base has no name are left out.
std::vector<uint8_t> save();
void save(std::vector<uint8_t>& out);
// Reads the saved form after a fresh set-up: "" or the fault. Unknown names
// skip their bytes; markets not named keep their set-up.
std::string load(byte_reader& in);
// The same reading without touching a market: the fault a load would meet.
std::string check(byte_reader& in);
// Frees the table (handles given out become stale).
void release();

}  // namespace markets

// Market i repriced, or null outside the table.
market* market_for_base(int i);
// The handle that binds market i (null outside), and the market of a handle
// (null when stale or null).
platform::handle32 market_handle(const market* m);
market* market_from_handle(platform::handle32 h);
// The standing set-up step of gamedata_load.
void markets_setup();

/*
 * Keeps one market per place of the chart and works out its stocks and prices from the item rows,
 * the place's parameters and a drifting price level. Set-up fills the markets, drifting moves only
 * the level and the countdown, and restocking changes only stocks, so prices stay old until a
 * market is fetched through market_for_base, which reprices it. The chart, item and base tables
 * must be loaded first, because markets are matched to them by index. Saving writes records keyed
 * by base name, and loading lays them over a fresh set-up. Draws share one generator, so changing
 * their number or order changes later results.
 */
#include "gamedata/markets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "core/core.h"
#include "gamedata/ini_tables.h"
#include "gamedata/navchart.h"

namespace {

// Runs parallel to handles: handles[i] belongs to table[i], so both grow and shrink together. The
// unique_ptr keeps a market's address fixed when the vector reallocates, which the registered raw
// pointers rely on.
std::vector<std::unique_ptr<market>> table;
std::vector<platform::handle32> handles;
platform::handle_table<market> market_handles;

// rand() / 32767 x x: a fraction of x, 0 to x inclusive.
float random_fraction(float x) { return static_cast<float>(crt::rand()) / 32767.0f * x; }

// A 1-in-3 draw.
uint8_t one_in_three() { return crt::rand() % 3 < 1 ? 1 : 0; }

const nav_point* place_of(const market& m) {
    return m.place >= 0 && static_cast<size_t>(m.place) < nav_points.size() ? &nav_points[m.place] : nullptr;
}

// The same range as the 416 row of restock_ranges; change both together.
bool special_goods(int item) { return item >= 416 && item <= 434; }

// The first two letters of the item's type against the place's origin code.
bool foreign_item(const item_entry& item, const nav_point& place) {
    return std::strncmp(item.item_type, place.origin_code(), 2) != 0;
}

// base price x (adjustment + level) / 100, truncated toward zero; a damaged
// level cannot overflow the price.
int32_t price_at(const item_entry& item, float percent) {
    // 2147483520 is the largest float below 2^31. The int32 maximum itself would round up to 2^31
    // as a float, and converting that is undefined.
    const float value = static_cast<float>(item.price_of()) * percent / 100.0f;
    if (!std::isfinite(value)) return 0;
    return static_cast<int32_t>(std::clamp(value, -2147483520.0f, 2147483520.0f));
}

int32_t clamp_stock(int64_t stock) { return static_cast<int32_t>(std::clamp<int64_t>(stock, 0, market_stock_limit)); }

void draw_period(market& m) {
    m.countdown = 3600 + static_cast<int32_t>(random_fraction(7200));
    m.market_flag = one_in_three();
    m.variation = random_fraction(1);
}

struct restock_range {
    int first, last, smallest, largest;
};
// restock recognises the rows starting at 416 and 435 by that first number, so splitting or
// renumbering them changes their handling. Items in no row, such as 345 to 348, keep their stock.
constexpr restock_range restock_ranges[] = {
    {0, 41, 100, 5000},   {42, 82, 100, 2500},  {83, 94, 100, 1000},  {95, 256, 50, 500},
    {257, 289, 100, 1000}, {290, 344, 50, 500},  {349, 361, 10, 100},  {362, 391, 25, 100},
    {392, 415, 100, 1000}, {416, 434, 100, 1000}, {435, 444, 0, 1},
};

}  // namespace

void market::set_up() {
    const nav_point* p = place_of(*this);
    for (int i = 0; i < market_item_count; ++i) {
        stock[i] = prices[i] = 0;
        const item_entry* item = item_row(i);
        if (!p || !item) continue;
        if (!p->allows_special_goods() && special_goods(i)) continue;
        // The division comes first and drops the remainder: a maximum of 95 at market size 5 gives
        // 9 x 15 = 135, not 142.
        uint32_t c = static_cast<uint32_t>((item->maximum_inventory() / 10) * (p->market_size() + 10));
        c = std::clamp<uint32_t>(c, 2, 50000);
        int32_t amount;
        if (c <= 32767) {
            amount = static_cast<int32_t>(rand_float(static_cast<float>(c)));
        } else {
            // A ceiling above 32767 is split over two draws: 50000 becomes a draw with 32767 plus
            // one with 17233. Such an item therefore takes one more draw than the others.
            const float first = rand_float(32767);
            amount = static_cast<int32_t>(first + rand_float(static_cast<float>(c - 32767)));
        }
        // At level 100 an item with base price 1000 costs 900 where its type matches the place's
        // origin code and 1100 where it does not.
        int adjustment = -10;
        if (foreign_item(*item, *p)) {
            // A quarter more, rounded down: 7 becomes 8. A zero draw still leaves one unit of a
            // foreign item.
            amount = amount * 5 / 4;
            if (amount == 0) amount = 1;
            adjustment = 10;
        }
        stock[i] = amount;
        prices[i] = price_at(*item, static_cast<float>(adjustment) + level);
        // Cleared after the draw rather than skipped before it, so these items still use up their
        // random numbers and the later draws stay in place.
        if (i >= 435 && i <= 444) stock[i] = 0;
    }
    // The same three values as draw_period but in another order, flag before countdown; calling
    // that function here would change the random sequence.
    market_flag = one_in_three();
    countdown = 3600 + static_cast<int32_t>(random_fraction(7200));
    variation = random_fraction(1);
}

// Makes no random draws, so repeated calls at the same level give the same prices.
void market::reprice() {
    const nav_point* p = place_of(*this);
    for (int i = 0; i < market_item_count; ++i) {
        const item_entry* item = item_row(i);
        if (!p || !item || (!p->allows_special_goods() && special_goods(i))) {
            prices[i] = 0;
            continue;
        }
        prices[i] = price_at(*item, foreign_item(*item, *p) ? level + 10 : level - 10);
    }
}

void market::drift(int m) {
    // The step grows with the time passed: 1440 minutes give a factor from 0 to 2. The two draws
    // stand in separate statements to fix their order.
    const float s = random_fraction(static_cast<float>(m) / 720.0f);
    const float t = rand_float(4) - 2;
    level += t * s;
    // A level that leaves the range is redrawn near the limit, 7 to 14 or 475 to 525, so it may
    // stay slightly outside until a later drift.
    if (level < 10) level = 7 + random_fraction(7);
    else if (level > 475) level = 475 + random_fraction(50);
    countdown -= m;
    // Minutes past zero are dropped, and one long drift starts just one new period, of 3600 to
    // 10800 minutes.
    if (countdown <= 0) draw_period(*this);
}

void market::restock(int32_t clock_minutes) {
    const nav_point* p = place_of(*this);
    const bool specials_allowed = p && p->allows_special_goods();
    bool special_given = false;
    for (const restock_range& row : restock_ranges) {
        if (row.first == 416 && !specials_allowed) continue;
        for (int j = row.first; j <= row.last; ++j) {
            if (row.first == 435) {
                // The random draw comes last, so it is made only when the other tests pass. At
                // most one special item is given per call, and lower item numbers get the first
                // chance.
                if (stock[j] == 0 && !special_given && clock_minutes >= special_items_from_minutes &&
                    rand_float(1) < 0.1f) {
                    stock[j] = 1;
                    special_given = true;
                }
                continue;
            }
            int32_t amount = static_cast<int32_t>(rand_float(static_cast<float>(row.largest - row.smallest)) +
                                                  static_cast<float>(row.smallest));
            // One draw in four takes goods away: a stock of 300 with an amount of -500 ends at 0.
            if (crt::rand() % 4 == 3) amount = -amount;
            stock[j] = clamp_stock(int64_t{stock[j]} + amount);
        }
    }
}

namespace markets {

void set_up() {
    const size_t n = nav_points.size();
    while (table.size() > n) {
        // The handle goes before its market is freed, so no handle can resolve to a dead market.
        market_handles.erase(handles.back());
        handles.pop_back();
        table.pop_back();
    }
    while (table.size() < n) {
        auto m = std::make_unique<market>();
        handles.push_back(market_handles.insert(m.get()));
        table.push_back(std::move(m));
    }
    for (size_t i = 0; i < n; ++i) {
        market& m = *table[i];
        // Assigned in place so the address and handle survive. Place and level must follow this
        // reset and precede set_up, which reads both.
        m = market{};
        m.place = static_cast<int32_t>(i);
        m.level = 100.0f + 10.0f * nav_points[i].market_level;
        m.set_up();
    }
}

int count() { return static_cast<int>(table.size()); }

market* at(int i) { return i >= 0 && i < count() ? table[i].get() : nullptr; }

void drift_all(int minutes) {
    for (auto& m : table) m->drift(minutes);
}

void restock_base(int i, int32_t clock_minutes) {
    if (market* m = at(i)) m->restock(clock_minutes);
}

namespace {

// The base name market i is saved under; empty when it has none that a load
// could read back.
std::string saved_name(size_t i) {
    if (i >= base_table.size() || !base_table[i].name) return {};
    const std::string& name = *base_table[i].name;
    return name.size() <= 63 ? name : std::string{};
}

constexpr size_t max_name = 63;

}  // namespace

void save(std::vector<uint8_t>& out) {
    byte_writer w;
    for (size_t i = 0; i < table.size(); ++i) {
        const std::string name = saved_name(i);
        if (name.empty()) continue;
        const std::string length = std::to_string(name.size());
        w.bytes(length.data(), length.size());
        w.bytes(name.data(), name.size());
        // Variation, flag and countdown are not written; the record is 8 bytes plus 2 x 464 x 4,
        // which makes 3720.
        const market& m = *table[i];
        w.f32(m.level);
        w.i32(m.place);
        for (int32_t v : m.stock) w.i32(v);
        for (int32_t v : m.prices) w.i32(v);
    }
    // Read back as a name length of zero, which ends the section.
    w.u8('0');
    const std::vector<uint8_t>& bytes = w.data();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

std::vector<uint8_t> save() {
    std::vector<uint8_t> out;
    save(out);
    return out;
}

namespace {

// The saved form read once: checked whole, and applied to the table only when
// `apply` is set (a dry run leaves every market as it is).
std::string read_saved(byte_reader& in, bool apply) {
    // The fresh set-up draws random numbers, so a load advances the generator while a dry run does
    // not.
    if (apply) set_up();
    for (;;) {
        while (in.peek() == ' ') in.u8();
        if (in.peek() < '0' || in.peek() > '9') return in.peek() < 0 ? "markets: the section ends before its end mark"
                                                                     : "markets: a name length is not a number";
        size_t length = 0;
        while (in.peek() >= '0' && in.peek() <= '9') {
            length = length * 10 + static_cast<size_t>(in.u8() - '0');
            // Tested after each digit, so a long run of digits cannot overflow the length.
            if (length > max_name) return "markets: a base name is longer than 63 characters";
        }
        if (length == 0) return {};
        std::string name(length, '\0');
        if (!in.bytes(name.data(), length)) return "markets: a base name is cut short";
        // The table size stands for "not found"; the first name that matches without regard to
        // case wins.
        size_t base = base_table.size();
        for (size_t i = 0; i < base_table.size() && base == base_table.size(); ++i)
            if (base_table[i].name && platform::equal_nocase(*base_table[i].name, name)) base = i;
        // Taken before the unknown-name test, so a skipped record still moves the reader to the
        // next name.
        std::span<const uint8_t> record = in.take(market_record_bytes);
        if (record.size() != static_cast<size_t>(market_record_bytes)) return "markets: a market record is cut short";
        if (base == base_table.size()) continue;  // a base this chart does not know
        byte_reader r(record);
        market loaded{};
        // Starts from the market just set up, so the fields missing from the record survive the
        // whole assignment below.
        if (apply && base < table.size()) loaded = *table[base];
        loaded.level = r.f32();
        loaded.place = r.i32();
        for (int32_t& v : loaded.stock) v = r.i32();
        for (int32_t& v : loaded.prices) v = r.i32();
        // A NaN level would fail both range tests in drift and never recover.
        if (!std::isfinite(loaded.level)) return "markets: a market's price level is not a number";
        if (loaded.place < 0 || static_cast<size_t>(loaded.place) >= nav_points.size())
            return "markets: a market names a place outside the chart";
        // Records are applied as they are read, so those before a fault stay applied.
        if (apply && base < table.size()) *table[base] = loaded;
    }
}

}  // namespace

std::string load(byte_reader& in) { return read_saved(in, true); }

std::string check(byte_reader& in) { return read_saved(in, false); }

void release() {
    for (platform::handle32 h : handles) market_handles.erase(h);
    handles.clear();
    table.clear();
}

}  // namespace markets

market* market_for_base(int i) {
    market* m = markets::at(i);
    if (m) m->reprice();
    return m;
}

platform::handle32 market_handle(const market* m) {
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].get() == m) return handles[i];
    return {};
}

market* market_from_handle(platform::handle32 h) { return market_handles.resolve(h); }

void markets_setup() { markets::set_up(); }

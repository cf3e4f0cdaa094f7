// Any bytes as the markets' section of a player-state file: the reader ends
// with the markets or a fault, never reads outside the bytes, and leaves every
// market with a place of the chart.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/core.h"
#include "gamedata/gamedata.h"

namespace {

void set_up_tables() {
    item_table.assign(item_row_count, item_entry{});
    for (int i = 0; i < item_row_count; ++i) {
        item_table[i].price = 10 + i;
        item_table[i].maximum_inventory_ = 200;
        std::memcpy(item_table[i].item_type, i % 2 ? "WP" : "SP", 3);
    }
    for (const char* name : {"ALPHA", "BETA STATION", "GAMMA"}) {
        nav_point p{};
        p.name = name;
        std::strcpy(p.origin_code_, "SP");
        p.allows_special_goods_ = name[0] == 'A';
        p.market_size_ = 3;
        nav_points.push_back(p);
        base_entry b;
        b.name = name;
        base_table.push_back(b);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = (set_up_tables(), true);
    (void)ready;
    crt::srand(1);
    byte_reader in(std::span<const uint8_t>(data, size));
    markets::load(in);
    if (in.offset() > size) std::abort();
    for (int i = 0; i < markets::count(); ++i) {
        const market* m = markets::at(i);
        if (m->place < 0 || m->place >= static_cast<int>(nav_points.size())) std::abort();
        market_for_base(i);  // repricing a loaded market stays within its tables
    }
    return 0;
}

#include <algorithm>

#include "gamedata/gamedata.h"
#include "player/gamer.h"

namespace {

int16_t to_int16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

int GAMER_CLASS::bay_index(int category) {
    const AssetClass* a = asset_class();
    if (category == 0 || category == 1) return a && a->cargo_bay_count() >= 2 ? category : 0;
    if (category == 2 || category == 3) return a && a->weapon_bay_count() > 1 ? category : 2;
    return category;
}

void GAMER_CLASS::take_bay_space(int item, int n) {
    const item_entry* row = item_row(item);
    if (!row || row->hold_category() >= 4) return;
    const int bay = bay_index(row->hold_category());
    bay_free[bay] = to_int16(int64_t{bay_free[bay]} - int64_t{n} * row->unit_size());
}

void GAMER_CLASS::compute_hold_space() {
    for (int16_t& space : bay_free) space = 0;
    if (const AssetClass* a = asset_class()) {
        // At most two bays of each kind; a count of 0 leaves the bays empty.
        const int cargo = std::min(a->cargo_bay_count(), 2);
        for (int i = 0; i < cargo; ++i) bay_free[i] = to_int16(a->cargo_bay_capacity() / a->cargo_bay_count());
        const int weapon = std::min(a->weapon_bay_count(), 2);
        for (int i = 2; i < weapon + 2; ++i) bay_free[i] = to_int16(a->weapon_bay_capacity() / a->weapon_bay_count());
    }
    for (int item = 0; item < item_row_count; ++item) take_bay_space(item, items[item]);
    int64_t transporter = 1500;
    for (int item = 0; item < item_row_count; ++item) {
        const item_entry* row = item_row(item);
        if (row) transporter -= int64_t{transporter_stock[item]} * row->unit_size();
    }
    transporter_free = to_int16(transporter);
}

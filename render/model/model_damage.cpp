// Stand-in of the model damage count (see model_damage.h).
#include "render/model/model_damage.h"

#include <unordered_map>

#include "render/model/model.h"

namespace {

std::unordered_map<uint32_t, int32_t>& counts() {
    static std::unordered_map<uint32_t, int32_t> table;
    return table;
}

uint32_t key_of(const zrModel* model) { return model ? model->handle().raw : 0; }

}  // namespace

int32_t model_add_damage(zrModel* model, int32_t amount, bool) {
    const uint32_t key = key_of(model);
    if (!key) return 0;
    // Entries of deleted models go when a new one is made.
    if (!counts().count(key)) {
        // Erasing returns the iterator after the removed entry, so the walk never steps on an
        // invalid one.
        for (auto it = counts().begin(); it != counts().end();) {
            if (!zrModel::fromHandle(platform::handle32{it->first})) it = counts().erase(it);
            else ++it;
        }
    }
    int32_t& count = counts()[key];
    // Saturates instead of overflowing: with the count at 2147483000 and an amount of 1000, the
    // sum would pass INT32_MAX, so the count stays at INT32_MAX. Testing the amount first keeps
    // the subtraction itself in range.
    count = amount > 0 && count > INT32_MAX - amount ? INT32_MAX : count + amount;
    return count;
}

int32_t model_damage_count(const zrModel* model) {
    auto it = counts().find(key_of(model));
    // Key 0 is never stored, so a null model ends at the first test and is not dereferenced by the
    // second.
    return it == counts().end() || !zrModel::fromHandle(model->handle()) ? 0 : it->second;
}

int32_t model_damage_end(const zrModel*) { return model_damage_end_standin; }
int32_t model_blast_threshold(const zrModel*) { return model_blast_threshold_standin; }
void model_damage_reset() { counts().clear(); }

// Any bytes as the save block of a person's item manager: the block is read
// or refused with a reason, never read past its end or used to index past
// the tables; a block that was read writes again to the same bytes, and the
// manager then steps and hangs its items without fault.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "ai/ai.h"
#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"

namespace {

dynamic* person_once() {
    static dynamic* person = nullptr;
    if (person) return person;
    weapon_table.assign(37, weapon_entry{});
    for (int r = 0; r < 37; ++r) {
        weapon_entry& w = weapon_table[size_t(r)];
        w.item = 290 + r;
        w.mode_count = r == 5 ? 4 : 1;
        for (weapon_mode& m : w.modes) {
            m.ammo_item = r == 6 ? -1 : 340 + r % 20;
            m.rounds_per_item = r >= 24 && r <= 28 ? 1 : 30;
            m.mode_value3 = 0.1f;
            m.mode_value4 = 1.0f;
            m.max_rounds = 90;
        }
        std::strcpy(w.text1, r % 2 ? "Rifle" : "0");
        std::strcpy(w.text2, "0");
    }
    person = new dynamic;
    person->person_id = -1;
    item_manager_make(*person, 0);
    return person;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dynamic* person = person_once();
    zrItemMgr* m = item_manager_of(*person);
    if (!m) std::abort();
    m->init(m->own_inventory, false, int(size % 3), person);
    for (int i = 0; i < zrItemMgr::inventory_size; ++i) m->own_inventory[i] = int16_t(i % 3);
    byte_reader in(std::span<const uint8_t>(data, size));
    std::string error;
    if (!m->load(in, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    byte_writer out;
    m->save(out);
    zrItemMgr again;
    again.init(nullptr, false, 0, nullptr);
    byte_reader back(out.data());
    if (!again.load(back, error) || back.remaining() != 0) std::abort();
    byte_writer twice;
    again.save(twice);
    if (twice.data() != out.data()) std::abort();
    for (int step = 0; step < 8; ++step) m->update(0.05f);
    m->select_item(int(size % 38) - 1);
    m->fire(-1, nullptr, nullptr);
    m->attach_to_bones();
    return 0;
}

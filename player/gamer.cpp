/*
 * Builds and frees the player's record and gives bounds-checked access to what it holds. Crew and
 * lists live outside the record: it stores only handles, and the accessors resolve them against
 * global handle tables, so an empty handle reads as null. create_lists has to run before messages,
 * checks or moves between locations have any effect, since those methods quietly do nothing
 * without their list. Advisories join two of the lists: a check records that a message was given,
 * and the message stays silent until that check is removed. Market calls work on the one market
 * last bound by set_market_base.
 */
#include "player/gamer.h"

#include <cstring>
#include <new>

#include "core/core.h"
#include "gamedata/gamedata.h"

GAMER_CLASS* gamer = nullptr;
uint8_t new_game_flag = 0;

platform::handle_table<object_list<crew_message>> message_list_handles;
platform::handle_table<object_list<advisory_check>> check_list_handles;
platform::handle_table<object_list<LOCATION>> location_list_handles;

void (*GAMER_CLASS::repair_component_hook)(GAMER_CLASS& g, int index, int from_base) =
    [](GAMER_CLASS& g, int index, int from_base) { g.order_repair(index, from_base); };

// The clear also empties every handle slot, so release_contents on a record that never got crew or
// lists finds nothing to delete.
GAMER_CLASS::GAMER_CLASS() {
    // Every byte starts at zero: the reserved bytes and the fields new game
    // or a load fill later hold no leftovers of the heap.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    gamedata_load();
    career = -1;
    environment_state = 1;
    power_balance_state = 1;
    rank = 0;
    pay = 75000;
    status = 0;
    capital_command = 1;
    craft_group = 0;
    craft_index = 0;
    race = 1;
    caste = 2;
    career = 0;
    sex = 0;
    credits = 0;
    instant_action = 0;
    new_game_flag = 0;
}

GAMER_CLASS::~GAMER_CLASS() { release_contents(); }

// With bit 0 set, delete runs the destructor, which already releases the contents, hence the early
// return. Without it the record stays allocated with its crew and list handles emptied, so the
// destructor may still run later.
void GAMER_CLASS::destroy(int flags) {
    if (flags & 1) {
        delete this;
        return;
    }
    release_contents();
}

namespace {

// The handle leaves the table before the list dies, so no lookup can reach a list under
// destruction. The slot is emptied even when the handle did not resolve, which makes a second call
// harmless.
template <typename T>
void delete_list(platform::handle_table<object_list<T>>& handles, platform::handle32& slot) {
    const platform::handle32 h = slot;
    if (object_list<T>* list = handles.resolve(h)) {
        handles.erase(h);
        delete list;  // the list destroys the items it owns
    }
    slot = platform::handle32{};
}

void delete_person(platform::handle32& slot) {
    const platform::handle32 h = slot;
    if (PERSON_CLASS* p = person_handles.resolve(h)) {
        person_handles.erase(h);
        delete p;
    }
    slot = platform::handle32{};
}

template <typename T>
platform::handle32 new_list(platform::handle_table<object_list<T>>& handles) {
    auto* list = new (std::nothrow) object_list<T>();
    if (!list) memory_allocation_failed("gamer", __LINE__);
    return handles.insert(list);
}

}  // namespace

// person_slot reaches only the first 20 system engineers, so the ten spares need their own loop;
// together the two loops cover all 247 crew handles.
void GAMER_CLASS::release_contents() {
    delete_list(message_list_handles, messages);
    delete_list(check_list_handles, checks);
    delete_list(location_list_handles, locations);
    for (int slot = 0; slot < personnel_slot_count; ++slot) delete_person(*person_slot(slot));
    for (int i = 0; i < 10; ++i) delete_person(*spare_engineer_slot(i));
    // Power settings and the asset cache name parts of this record or the
    // asset table; their handles go with the record's contents.
    for (int i = 0; i < component_index_count; ++i) component(i)->set_power_level(nullptr);
    // Only the handle is dropped here; the asset class itself belongs to the asset table and must
    // not be deleted.
    const platform::handle32 cache = asset_cache;
    if (cache) asset_class_handles.erase(cache);
    asset_cache = platform::handle32{};
}

// Old lists are destroyed first, so this may be called on a state already in use without leaking
// them; any queued messages, recorded checks and locations are lost.
void GAMER_CLASS::create_lists() {
    delete_list(message_list_handles, messages);
    delete_list(check_list_handles, checks);
    delete_list(location_list_handles, locations);
    messages = new_list(message_list_handles);
    checks = new_list(check_list_handles);
    locations = new_list(location_list_handles);
}

object_list<crew_message>* GAMER_CLASS::message_list() const { return message_list_handles.resolve(messages); }
object_list<advisory_check>* GAMER_CLASS::check_list() const { return check_list_handles.resolve(checks); }
object_list<LOCATION>* GAMER_CLASS::location_list() const { return location_list_handles.resolve(locations); }

// --- accessors

const AssetClass* asset_class_by_name(const char* name) {
    if (!name || !*name) return nullptr;
    for (int i = 0; i < asset_manager.count(); ++i) {
        const AssetClass* a = asset_manager.at(i);
        if (platform::equal_nocase(a->asset_name, name)) return a;
    }
    return nullptr;
}

// A cached handle that still resolves wins over asset_model, so a change of model is not noticed
// until the cache is dropped. A failed search is not cached and runs again on the next call.
const AssetClass* GAMER_CLASS::asset_class() {
    if (const AssetClass* cached = asset_class_handles.resolve(asset_cache)) return cached;
    if (!asset_model[0]) return nullptr;
    // The field may fill all its bytes with no terminator; the extra zero byte guarantees one for
    // the name comparison.
    char model[sizeof asset_model + 1] = {};
    std::memcpy(model, asset_model, sizeof asset_model);
    const AssetClass* found = asset_class_by_name(model);
    if (found) {
        const platform::handle32 old = asset_cache;
        // The old handle no longer resolves at this point, but it is still erased before its only
        // copy is overwritten.
        if (old) asset_class_handles.erase(old);
        asset_cache = asset_class_handles.insert(const_cast<AssetClass*>(found));
    }
    return found;
}

const AssetClass* player_asset_class() { return gamer ? gamer->asset_class() : nullptr; }

// Without an asset the result is 19, the last power entry, so system_power then reads power[19]
// rather than failing.
int GAMER_CLASS::power_index_of(int system) {
    const AssetClass* a = asset_class();
    return a ? a->power_index(system) : 19;
}

int16_t GAMER_CLASS::system_power(int system) {
    const int i = power_index_of(system);
    return i >= 0 && i < 20 ? power[i] : int16_t{0};
}

// Only the two counters move: no date line is logged, even when n spans several days. With a
// countdown of 100, n = 150 gives (100 + 1440 - 150) % 1440 = 1390, and n = 100 gives 0, stored as
// 1440. Adding 1440 before the subtraction keeps the value from going negative.
void GAMER_CLASS::advance_clock(int32_t n) {
    clock_minutes += n;
    int countdown = (date_countdown + 1440 - n % 1440) % 1440;
    date_countdown = static_cast<int16_t>(countdown == 0 ? 1440 : countdown);
}

PERSON_CLASS* GAMER_CLASS::pilot(int index) const {
    if (index >= 0 && index < 8) return person(9 + index);
    if (index == 253) return person(0);
    return nullptr;
}

// Each test relies on the ones above it having ruled out lower slots, so the order must stay
// ascending. Slot 100, for example, passes the test for 77 and lands in marines[100 - 77], that is
// marines[23]. These bounds are the slot numbering used throughout the crew code.
platform::handle32* GAMER_CLASS::person_slot(int slot) {
    if (slot < 0 || slot >= personnel_slot_count) return nullptr;
    if (slot < 9) return &officers[slot];
    if (slot < 17) return &pilots[slot - 9];
    if (slot < 37) return &system_engineers[slot - 17];
    if (slot < 57) return &flight_engineers[slot - 37];
    if (slot < 77) return &medics[slot - 57];
    if (slot < 117) return &marines[slot - 77];
    if (slot < 157) return &guests[slot - 117];
    if (slot < 197) return &prisoners[slot - 157];
    return &intruders[slot - 197];
}

platform::handle32* GAMER_CLASS::spare_engineer_slot(int i) {
    return i >= 0 && i < 10 ? &system_engineers[20 + i] : nullptr;
}

PERSON_CLASS* GAMER_CLASS::person(int slot) const {
    // person_slot is not const because it hands out a writable slot; here the handle is only read,
    // so the cast changes nothing.
    const platform::handle32* h = const_cast<GAMER_CLASS*>(this)->person_slot(slot);
    return h ? person_handles.resolve(*h) : nullptr;
}

// One flat numbering covers the carrier's 65 components, then 16 craft of 16 (from 65), 16 of 12
// (from 321) and 16 of 14 (from 513). Index 350 is 29 past 321, so it gives sc[2].components[5].
// Changing the component count of any craft shifts every index after it.
component_record* GAMER_CLASS::component(int index) {
    if (index < 0 || index >= component_index_count) return nullptr;
    if (index < 65) return &components[index];
    if (index < 321) return &fc[(index - 65) / 16].components[(index - 65) % 16];
    if (index < 513) return &sc[(index - 321) / 12].components[(index - 321) % 12];
    return &oc[(index - 513) / 14].components[(index - 513) % 14];
}

int GAMER_CLASS::officer_skill_on_station(int slot) const {
    const PERSON_CLASS* p = slot >= 0 && slot < 9 ? person(slot) : nullptr;
    return p && p->duty == duty_code::on_station ? p->skill : -1;
}

// The id is used as the position in the location list, so the list must keep its build order.
bool GAMER_CLASS::move_person(PERSON_CLASS* p, int id) {
    object_list<LOCATION>* list = location_list();
    LOCATION* where = list ? list->item_at(id) : nullptr;
    if (!p || !where) return false;
    // Room is tested before the person leaves the old place, so a refused move changes nothing. A
    // move into the full location the person already occupies is refused too.
    if (id != 107 && id != 108 && !where->has_room()) return false;
    if (LOCATION* from = p->get_location()) from->remove_person(p);
    where->add_person(p);
    return true;
}

void GAMER_CLASS::repair_component(int index, int from_base) {
    if (repair_component_hook) repair_component_hook(*this, index, from_base);
}

// The argument picks a mission from the table; it is not a craft number, despite its name.
const char* GAMER_CLASS::sc_mission_name(int sc) {
    static const char* const names[9] = {"NONE",          "DEPLOY TEAM",  "EXTRACT TEAM",
                                         "DEPLOY DRONE",  "EXTRACT DRONE", "DEPLOY CARGO",
                                         "EXTRACT CARGO", "DEPLOY OC",    "EXTRACT OC"};
    return sc >= 0 && sc < 9 ? names[sc] : "UNKNOWN";
}

const char* GAMER_CLASS::oc_mission_name(int oc) {
    static const char* const names[4] = {"NONE", "STRIKE", "PATROL", "SEARCH AND DESTROY"};
    return oc >= 0 && oc < 4 ? names[oc] : "UNKNOWN";
}

// --- crew messages

namespace {

// A missing row gives no value at all, which text_of later turns into null; a row with blank text
// still gives an empty string.
std::optional<std::string> row_text(const sound_entry* row) {
    return row ? std::optional<std::string>(row->text) : std::nullopt;
}
std::optional<std::string> row_name(const sound_entry* row) {
    return row ? std::optional<std::string>(row->name) : std::nullopt;
}
// The pointer leads into the message's own string, so it must not be used after that message is
// popped.
const char* text_of(const std::optional<std::string>& s) { return s ? s->c_str() : nullptr; }

crew_message* new_message() {
    auto* m = new (std::nothrow) crew_message();
    if (!m) memory_allocation_failed("gamer", __LINE__);
    return m;
}

}  // namespace

// An unknown row still queues a message, with its number and category but neither text nor sound.
// The list owns the message from the append on.
void GAMER_CLASS::queue_message(int category, int row) {
    object_list<crew_message>* list = message_list();
    if (!list) return;
    crew_message* m = new_message();
    const sound_entry* s = sound_row(row);
    m->sound_row = static_cast<int16_t>(row);
    m->category = static_cast<uint8_t>(category);
    m->text = row_text(s);
    m->sound_name = row_name(s);
    list->append(m);
}

// The subject supplies the main sound and the row number, the template the sentence and the extra
// sound. Without a template no text is composed; without a subject the template is composed with
// an empty string.
void GAMER_CLASS::queue_composed_message(int category, int subject_row, int template_row) {
    object_list<crew_message>* list = message_list();
    if (!list) return;
    const sound_entry* subject = sound_row(subject_row);
    const sound_entry* templ = sound_row(template_row);
    crew_message* m = new_message();
    m->sound_row = static_cast<int16_t>(subject_row);
    m->category = static_cast<uint8_t>(category);
    if (templ) m->text = compose_message_text(templ->text, subject ? subject->text : std::string{});
    m->sound_name = row_name(subject);
    m->extra_sound = row_name(templ);
    list->append(m);
}

// A missing list counts as empty, so a caller that loops until true ends at once.
bool GAMER_CLASS::rewind_messages() {
    object_list<crew_message>* list = message_list();
    if (!list) return true;
    list->rewind();
    return list->count() == 0;
}

// 255 means there is no current message; the text and sound readers give null in the same case.
int GAMER_CLASS::message_category() const {
    const object_list<crew_message>* list = message_list();
    const crew_message* m = list ? list->current() : nullptr;
    return m ? m->category : 255;
}

const char* GAMER_CLASS::message_text() const {
    const object_list<crew_message>* list = message_list();
    const crew_message* m = list ? list->current() : nullptr;
    return m ? text_of(m->text) : nullptr;
}

const char* GAMER_CLASS::message_sound() const {
    const object_list<crew_message>* list = message_list();
    const crew_message* m = list ? list->current() : nullptr;
    return m ? text_of(m->sound_name) : nullptr;
}

const char* GAMER_CLASS::message_extra() const {
    const object_list<crew_message>* list = message_list();
    const crew_message* m = list ? list->current() : nullptr;
    return m ? text_of(m->extra_sound) : nullptr;
}

void GAMER_CLASS::pop_message() {
    if (object_list<crew_message>* list = message_list()) list->remove_current();
}

// --- checks

namespace {

// The narrowing to 16 bits happens here for stored and wanted checks alike, so both sides of a
// comparison are cut the same way.
advisory_check triple(int a, int b, int c) {
    return {static_cast<int16_t>(a), static_cast<int16_t>(b), static_cast<int16_t>(c)};
}

}  // namespace

bool GAMER_CLASS::check_exists(int a, int b, int c) const {
    const object_list<advisory_check>* list = check_list();
    if (!list) return false;
    const advisory_check wanted = triple(a, b, c);
    bool found = false;
    list->for_each([&](const advisory_check* check) { found = found || *check == wanted; });
    return found;
}

// Duplicates are not rejected here; a caller that wants a check only once tests check_exists
// first, as advise does.
void GAMER_CLASS::add_check(int a, int b, int c) {
    object_list<advisory_check>* list = check_list();
    if (!list) return;
    auto* check = new (std::nothrow) advisory_check(triple(a, b, c));
    if (!check) memory_allocation_failed("gamer", __LINE__);
    list->append(check);
}

// The match is noted during the walk and removed after it, so the list never changes while it is
// being iterated. Only the first of several equal checks goes.
void GAMER_CLASS::remove_check(int a, int b, int c) {
    object_list<advisory_check>* list = check_list();
    if (!list) return;
    const advisory_check wanted = triple(a, b, c);
    advisory_check* hit = nullptr;
    list->for_each([&](advisory_check* check) {
        if (!hit && *check == wanted) hit = check;
    });
    if (hit) list->remove(hit);
}

// The category is not part of the check, so an id already given under one category is also silent
// for every other until rearm.
void GAMER_CLASS::advise(int id, int category) {
    if (check_exists(id, 0, 0)) return;
    queue_message(category, id);
    add_check(id, 0, 0);
}

void GAMER_CLASS::rearm(int id) {
    if (check_exists(id, 0, 0)) remove_check(id, 0, 0);
}

// --- the bound market

void GAMER_CLASS::set_market_base(int base) {
    ::market* m = market_for_base(base);
    if (!m) return;  // the previous binding stays
    market = market_handle(m);
    // This is a copy taken at binding time; a later change of the market's level does not reach it
    // until the base is set again.
    market_level = static_cast<int32_t>(m->level);
}

int32_t GAMER_CLASS::market_stock(int item) const {
    const ::market* m = market_from_handle(market);
    return m && item >= 0 && item < market_item_slots ? m->stock[item] : 0;
}

int32_t GAMER_CLASS::market_price(int item) const {
    const ::market* m = market_from_handle(market);
    return m && item >= 0 && item < market_item_slots ? m->prices[item] : 0;
}

// Returns the resulting stock, not the amount applied: with 5 in stock, a delta of -8 leaves 0 and
// returns 0. A caller that needs the real change must compare with market_stock beforehand.
int32_t GAMER_CLASS::change_market_stock(int item, int32_t delta) {
    ::market* m = market_from_handle(market);
    if (!m || item < 0 || item >= market_item_slots) return 0;
    // The sum is made in 64 bits so that a large delta can't overflow before the limits are
    // applied.
    int64_t stock = int64_t{m->stock[item]} + delta;
    if (stock < 0) stock = 0;
    if (stock > market_stock_limit) stock = market_stock_limit;
    m->stock[item] = static_cast<int32_t>(stock);
    return m->stock[item];
}

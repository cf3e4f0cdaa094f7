/*
 * Keeps a graph of places: each node lists its neighbours and the persons and components in it,
 * and works out its status from them on demand. Adding or removing a person or component changes
 * both the list here and the other side's own record, so the two agree. The graph searches and
 * kill_all share one scheme: a public method bumps search_mark, then a private _from method
 * recurses depth first along the links, marking as it goes. Two subclasses add a stock counter
 * that shows in flags and is moved by action.
 */
#include "player/location.h"

#include <vector>

#include "player/component.h"
#include "player/crew.h"
#include "player/person.h"

namespace {

// Each search takes a fresh mark; a location visited under the current mark
// is not searched from again (the links are a tree as new game builds them,
// but a loaded or changed graph may hold a cycle).
uint32_t search_mark = 0;

}  // namespace

LOCATION::LOCATION() : handle_(location_handles.insert(this)) {}

LOCATION::LOCATION(int id, int capacity, int bits, const char* name, int condition_component, int16_t* environment,
                   component_record* life_support)
    : handle_(location_handles.insert(this)) {
    init(id, capacity, bits, name, condition_component, environment, life_support);
}

LOCATION::~LOCATION() {
    // Components and persons keep no pointer to a location that is gone.
    components_.for_each([](component_record* c) { c->clear_location(); });
    persons_.for_each([](PERSON_CLASS* p) { p->leave_location(); });
    location_handles.erase(handle_);
}

// Also runs on a live location, from read_record. The lists are released without the
// clear_location and leave_location calls the destructor makes. Numbers are narrowed to 16 bits
// and must fit; the two pointers are stored as they are, so what they point to must outlive this
// object.
void LOCATION::init(int id, int capacity, int bits, const char* name, int condition_component,
                    int16_t* environment, component_record* life_support) {
    id_ = static_cast<int16_t>(id);
    capacity_ = static_cast<int16_t>(capacity);
    base_bits_ = static_cast<int16_t>(bits);
    condition_component_ = static_cast<int16_t>(condition_component);
    neighbours_.release();
    components_.release();
    persons_.release();
    name_ = name ? name : "";
    environment_ = environment;
    life_support_ = life_support;
}

int LOCATION::flags() const {
    int bits = base_bits_;
    // Usable unless life support is fitted and below level 1; a location with none counts as
    // usable.
    if (!(life_support_ && life_support_->effective_level() < 1)) bits |= location_usable;
    bool stop = false;
    persons_.for_each([&](const PERSON_CLASS* p) {
        // Stands in for a break. A hostile outside detention ends the count, so list order
        // matters: a crew member with health 80 ahead of it gives wounded, occupied and hostiles,
        // but behind it only hostiles. A detained hostile counts as occupied, never as wounded.
        if (stop) return;
        if (p->flags() & person_hostile) {
            if (p->duty != duty_code::detention) {
                bits |= location_hostiles;
                stop = true;
                return;
            }
        } else if (p->health < 90) {
            bits |= location_wounded;
        }
        bits |= location_occupied;
    });
    return bits;
}

int LOCATION::action(int code) { return code; }

// Capacity is not checked here; has_room is there for the caller to ask first.
void LOCATION::add_person(PERSON_CLASS* person) {
    persons_.append(person);
    person->set_location(this);
}

void LOCATION::remove_person(PERSON_CLASS* person) {
    persons_.remove(person);
    person->leave_location();
}

void LOCATION::add_component(component_record* component) {
    components_.append(component);
    component->set_location(this);
}

void LOCATION::remove_component(component_record* component) {
    components_.remove(component);
    component->clear_location();
}

void LOCATION::add_link(LOCATION* other) { neighbours_.append(other); }
void LOCATION::remove_link(LOCATION* other) { neighbours_.remove(other); }

void LOCATION::decontaminate(int bits) {
    // For bits within the low 14 the mask is their complement: 0x001 gives 0x3FFE, so 0x0081
    // becomes 0x0080. Stored bits 14 and 15 are then cleared too.
    base_bits_ = static_cast<int16_t>(base_bits_ & (bits ^ 0x3FFF));
    // An exact match: contaminated asked for together with other bits leaves the persons' flag
    // alone.
    if (bits == location_contaminated) persons_.for_each([](PERSON_CLASS* p) { p->clear_flags(person_radiated); });
}

int LOCATION::condition() const {
    if (condition_component_ == -1) return 100;
    int value = -1;
    components_.for_each([&](const component_record* c) {
        if (value < 0 && c->index == condition_component_) value = c->condition;
    });
    return value;
}

void LOCATION::kill_all(int except) {
    ++search_mark;
    kill_all_from(except);
}

void LOCATION::kill_all_from(int except) {
    visit();
    // Takes the head each time instead of walking, because a kill can change the list. Whoever is
    // still at the head is removed, or the loop would not end.
    while (PERSON_CLASS* first = persons_.item_at(0)) {
        first->kill();
        if (persons_.item_at(0) == first) remove_person(first);  // a person kill leaves in place
    }
    // With the carrier's links, kill_all(7) on location 4 also empties 2, 5, 6 and, through 2,
    // location 3, but does not enter 7. Each step passes its own id as the next except.
    if (except == -1) return;
    neighbours_.for_each([&](LOCATION* n) {
        if (n->id_ != except && !n->visited()) n->kill_all_from(id_);
    });
}

void LOCATION::damage(int amount) {
    // The walk moves on before it acts: persons who leave do not disturb it.
    std::vector<PERSON_CLASS*> here;
    persons_.for_each([&](PERSON_CLASS* p) { here.push_back(p); });
    for (PERSON_CLASS* p : here) {
        // Each person is rolled for separately and hit when the roll is below 1.
        if (static_cast<int>(rand_float(3)) == 0) p->take_damage(amount);
        // Tested after the damage, so a person it has just killed gets no event, while one who was
        // missed does.
        if (!(p->state & person_dead)) p->on_event(6);
    }
}

bool LOCATION::repair_component(int index) {
    component_record* found = nullptr;
    components_.for_each([&](component_record* c) {
        if (!found && c->index == index) found = c;
    });
    return found ? found->repair_tick() : false;
}

// Raising search_mark makes all older marks stale at once, so nothing has to be reset. It also
// means one search must end before another starts.
bool LOCATION::visited() const { return mark_ == search_mark; }
void LOCATION::visit() { mark_ = search_mark; }

LOCATION* LOCATION::find_by_id(int id) {
    ++search_mark;
    // Its own id as came_from bars no neighbour at the first step.
    return find_by_id_from(id, id_);
}

LOCATION* LOCATION::find_by_id_from(int id, int came_from) {
    visit();
    if (id_ == id) return this;
    LOCATION* found = nullptr;
    // Direct neighbours are compared before any branch is entered, so an adjacent match wins;
    // beyond that the result follows link order.
    neighbours_.for_each([&](LOCATION* n) {
        if (!found && n->id_ == id) found = n;
    });
    neighbours_.for_each([&](LOCATION* n) {
        if (!found && n->id_ != came_from && !n->visited()) found = n->find_by_id_from(id, id_);
    });
    return found;
}

// Gives the neighbour to step to, not the goal: on the carrier, 3 asked for 8 gives 2, then 2
// gives 4, 4 gives 7 and 7 gives 8. The start is not compared with id, so test for arrival before
// calling.
LOCATION* LOCATION::next_hop(int id) {
    ++search_mark;
    return next_hop_from(id, id_);
}

LOCATION* LOCATION::next_hop_from(int id, int came_from) {
    visit();
    LOCATION* found = nullptr;
    neighbours_.for_each([&](LOCATION* n) {
        if (!found && n->id_ == id) found = n;
    });
    neighbours_.for_each([&](LOCATION* n) {
        if (!found && n->id_ != came_from && !n->visited() && n->next_hop_from(id, id_)) found = n;
    });
    return found;
}

LOCATION* LOCATION::find_holding_component(int index) {
    ++search_mark;
    return find_holding_component_from(index, id_);
}

LOCATION* LOCATION::find_holding_component_from(int index, int came_from) {
    visit();
    bool here = false;
    components_.for_each([&](const component_record* c) { here = here || c->index == index; });
    if (here) return this;
    LOCATION* found = nullptr;
    neighbours_.for_each([&](LOCATION* n) {
        if (!found && n->id_ != came_from && !n->visited()) found = n->find_holding_component_from(index, id_);
    });
    return found;
}

LOCATION* LOCATION::find_holding_person_type(int type) {
    ++search_mark;
    return find_holding_person_type_from(type, id_);
}

LOCATION* LOCATION::find_holding_person_type_from(int type, int came_from) {
    visit();
    bool here = false;
    persons_.for_each([&](const PERSON_CLASS* p) { here = here || p->type == type; });
    // This location wins over the others; after it comes the first match in depth-first link
    // order, which need not be the nearest.
    if (here) return this;
    LOCATION* found = nullptr;
    neighbours_.for_each([&](LOCATION* n) {
        if (!found && n->id_ != came_from && !n->visited()) found = n->find_holding_person_type_from(type, id_);
    });
    return found;
}

LOCATION* LOCATION::find_by_flags(int bits) {
    ++search_mark;
    return find_by_flags_from(bits, id_);
}

LOCATION* LOCATION::find_by_flags_from(int bits, int came_from) {
    visit();
    LOCATION* found = nullptr;
    // Every neighbour is tested, visited or not: the start location is found
    // again from its neighbours, as the search always did.
    neighbours_.for_each([&](LOCATION* n) {
        // All the asked bits must be set. flags is virtual, so the food and combat kit bits count;
        // it starts no search and leaves the marks intact.
        if (!found && (n->flags() & bits) == bits) found = n;
    });
    neighbours_.for_each([&](LOCATION* n) {
        if (!found && n->id_ != came_from && !n->visited()) found = n->find_by_flags_from(bits, id_);
    });
    return found;
}

LOCATION* LOCATION::best_neighbour() const {
    int best = condition();
    LOCATION* pick = nullptr;
    neighbours_.for_each([&](LOCATION* n) {
        const int c = n->condition();
        // Strictly better, so ties keep the earlier one: from 60 with neighbours at 60, 80 and 100
        // the last is picked. Null when none beats this location.
        if (c > best) {
            best = c;
            pick = n;
        }
    });
    return pick;
}

LOCATION* LOCATION::random_neighbour() const {
    if (neighbours_.count() == 0) return nullptr;
    return neighbours_.item_at(static_cast<int>(rand_float(neighbours_.count())));
}

void LOCATION::write_record(byte_writer& out) const {
    // The extra byte is the NUL that read_record stops at.
    out.bytes(name_.c_str(), name_.size() + 1);
    out.i16(id_);
    out.i16(capacity_);
    out.i16(base_bits_);
    out.i16(condition_component_);
}

std::string LOCATION::read_record(byte_reader& in) {
    std::string text;
    for (;;) {
        if (in.remaining() == 0) return "location record: the name has no end";
        const uint8_t c = in.u8();
        if (c == 0) break;
        // Longer names are still read to their NUL, so the numbers after them stay in step.
        if (text.size() < 62) text.push_back(static_cast<char>(c));
    }
    const int16_t id = in.i16();
    const int16_t capacity = in.i16();
    const int16_t bits = in.i16();
    const int16_t component = in.i16();
    // One test covers all four reads, and a short record leaves the location as it was.
    if (!in.ok()) return "location record: cut short";
    // init empties the neighbours too, so links must be added after the record is read. The
    // pointers are not in the file and are carried over.
    init(id, capacity, bits, text.c_str(), component, environment_, life_support_);
    return {};
}

void LOCATION::write_links(byte_writer& out) const {
    neighbours_.for_each([&](const LOCATION* n) {
        out.i16(9998);
        out.i16(id_);
        out.i16(n->id_);
    });
}

GALLEY_CLASS::GALLEY_CLASS(int id, int capacity, int bits, const char* name, int condition_component,
                           int16_t* environment, component_record* life_support, int16_t* stock, int16_t* store)
    : LOCATION(id, capacity, bits, name, condition_component, environment, life_support),
      stock_(stock),
      store_(store) {}

int GALLEY_CLASS::flags() const {
    return LOCATION::flags() | (stock_ && *stock_ != 0 ? location_food : 0);
}

int GALLEY_CLASS::action(int code) {
    // Stops at one: a stock of 2 goes to 1 and stays there, so this action never clears the food
    // bit. A null pointer makes it do nothing.
    if (code == 1 && stock_ && store_ && static_cast<uint16_t>(*stock_) > 1) {
        --*stock_;
        ++*store_;
    }
    return code;
}

TROOP_DEPLOYMENT_BAY_CLASS::TROOP_DEPLOYMENT_BAY_CLASS(int id, int capacity, int bits, const char* name,
                                                       int condition_component, int16_t* environment,
                                                       component_record* life_support, int16_t* stock,
                                                       int16_t* store)
    : LOCATION(id, capacity, bits, name, condition_component, environment, life_support),
      stock_(stock),
      store_(store) {}

int TROOP_DEPLOYMENT_BAY_CLASS::flags() const {
    return LOCATION::flags() | (stock_ && *stock_ != 0 ? location_combat_kits : 0);
}

int TROOP_DEPLOYMENT_BAY_CLASS::action(int code) {
    if (!stock_ || !store_) return code;
    // A kit takes two units of space: stock 5 with 10 free becomes 4 with 12, and code 2 turns
    // that back. Unlike a galley, the bay can give out its last unit.
    if (code == 1 && static_cast<uint16_t>(*stock_) > 0) {
        --*stock_;
        *store_ = static_cast<int16_t>(*store_ + 2);
    } else if (code == 2 && *store_ > 2) {
        ++*stock_;
        *store_ = static_cast<int16_t>(*store_ - 2);
    }
    return code;
}

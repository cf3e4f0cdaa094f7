#pragma once
// The places inside the carrier (rooms, corridors, bays, craft cabins) and
// the two outside (planet, space): a graph of LOCATION objects. Each holds
// the persons in it and the components installed in it (lists that do not
// own them), its neighbours, its capacity and stored status bits.
#include <cstdint>
#include <string>

#include "core/core.h"
#include "player/object_list.h"

class PERSON_CLASS;
struct component_record;

// Status bits of LOCATION::flags.
enum : int {
    location_contaminated = 0x001,
    location_usable = 0x004,
    location_rest = 0x008,
    location_medibay = 0x010,
    location_food = 0x020,
    location_combat_kits = 0x040,
    location_re_equip = 0x080,
    location_hostiles = 0x100,
    location_occupied = 0x200,
    location_wounded = 0x400,
};

class LOCATION {
public:
    // An empty location: id -1, no name, condition component -1.
    LOCATION();
    LOCATION(int id, int capacity, int bits, const char* name, int condition_component, int16_t* environment,
             component_record* life_support);
    virtual ~LOCATION();
    LOCATION(const LOCATION&) = delete;
    LOCATION& operator=(const LOCATION&) = delete;

    void init(int id, int capacity, int bits, const char* name, int condition_component, int16_t* environment,
              component_record* life_support);

    // The status word: stored bits plus the computed ones.
    virtual int flags() const;
    // Supply counters; the base does nothing. Always returns code.
    virtual int action(int code);

    // --- contents
    void add_person(PERSON_CLASS* person);
    void remove_person(PERSON_CLASS* person);
    void add_component(component_record* component);
    void remove_component(component_record* component);
    // One direction; callers link both ways.
    void add_link(LOCATION* other);
    void remove_link(LOCATION* other);
    int person_count() const { return persons_.count(); }
    bool has_room() const { return capacity_ > person_count(); }
    int16_t get_id() const { return id_; }
    const char* name() const { return name_.c_str(); }
    int16_t capacity() const { return capacity_; }
    int16_t base_bits() const { return base_bits_; }
    int16_t condition_component() const { return condition_component_; }
    int environment_state() const { return environment_ ? *environment_ : 0; }
    const object_list<LOCATION>& neighbours() const { return neighbours_; }
    const object_list<component_record>& components() const { return components_; }
    const object_list<PERSON_CLASS>& persons() const { return persons_; }
    platform::handle32 handle() const { return handle_; }

    // --- status
    void contaminate(int bits) { base_bits_ = static_cast<int16_t>(base_bits_ | bits); }
    void decontaminate(int bits);
    // 100 without a condition component; its condition when installed here; else -1.
    int condition() const;

    // --- crew and components
    // Kills everyone here; with except not -1, also in every neighbour but
    // except, onward (never stepping back).
    void kill_all(int except);
    void damage(int amount);
    // One repair minute on the component of that index installed here.
    bool repair_component(int index);

    // --- searches (each keeps a visited mark, so a graph with a cycle ends)
    LOCATION* find_by_id(int id);
    LOCATION* next_hop(int id);
    LOCATION* find_holding_component(int index);
    LOCATION* find_holding_person_type(int type);
    LOCATION* find_by_flags(int bits);
    LOCATION* best_neighbour() const;
    LOCATION* random_neighbour() const;

    // --- the player-state file: the record (name and NUL, id, capacity,
    // stored bits, condition component) and one link record per neighbour.
    void write_record(byte_writer& out) const;
    // "" or the fault; the name is read up to its NUL and cut to 62 characters.
    std::string read_record(byte_reader& in);
    void write_links(byte_writer& out) const;

protected:
    object_list<LOCATION> neighbours_{true};
    object_list<component_record> components_{true};
    object_list<PERSON_CLASS> persons_{true};
    int16_t base_bits_ = 0;
    std::string name_;
    int16_t id_ = -1;
    int16_t capacity_ = 0;
    int16_t condition_component_ = -1;
    int16_t* environment_ = nullptr;
    component_record* life_support_ = nullptr;

private:
    LOCATION* find_by_id_from(int id, int came_from);
    LOCATION* next_hop_from(int id, int came_from);
    LOCATION* find_holding_component_from(int index, int came_from);
    LOCATION* find_holding_person_type_from(int type, int came_from);
    LOCATION* find_by_flags_from(int bits, int came_from);
    void kill_all_from(int except);
    bool visited() const;
    void visit();

    platform::handle32 handle_;
    uint32_t mark_ = 0;
};

// A galley (food, item 26) or the troop deployment bay (combat kits, item 6):
// `stock` is the carrier's count of the item, `store` the free space of its hold.
class GALLEY_CLASS : public LOCATION {
public:
    GALLEY_CLASS(int id, int capacity, int bits, const char* name, int condition_component, int16_t* environment,
                 component_record* life_support, int16_t* stock, int16_t* store);
    int flags() const override;
    // Code 1, a meal: one unit out while more than one is left.
    int action(int code) override;

private:
    int16_t* stock_;
    int16_t* store_;
};

class TROOP_DEPLOYMENT_BAY_CLASS : public LOCATION {
public:
    TROOP_DEPLOYMENT_BAY_CLASS(int id, int capacity, int bits, const char* name, int condition_component,
                               int16_t* environment, component_record* life_support, int16_t* stock, int16_t* store);
    int flags() const override;
    // Code 1: a marine takes a kit; code 2: a kit comes back.
    int action(int code) override;

private:
    int16_t* stock_;
    int16_t* store_;
};

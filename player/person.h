#pragma once
// One person aboard the carrier or its craft: health, fatigue, a state word,
// a duty with a small stack of earlier duties, the current and the target
// LOCATION, personal item counts and the counters the per-minute update turns
// into healing, tiredness, hunger and experience. Every personnel slot holds
// one for the whole game. The crew classes derive from it.
#include <cstdint>
#include <string>

#include "core/core.h"
#include "platform/platform.h"

class LOCATION;

// State bits.
enum : int16_t {
    person_vacant = 0x001,
    person_active = 0x002,
    person_dead = 0x004,
    person_cloning = 0x008,
    person_cloning_suspended = 0x010,
    person_ready = 0x040,
    person_infected = 0x080,
    person_radiated = 0x100,
    person_ordered = 0x200,
    person_hostile = 0x400,
};

// The duty codes (one table for every caller).
namespace duty_code {
constexpr int repair_component_last = 736;  // 0..736: repairing component i
constexpr int repair_deck_first = 738;      // 738..741: decontaminating deck 1..4
constexpr int repair_deck_last = 741;
constexpr int on_station = 744;
constexpr int pilot_first = 745;             // + fighter
constexpr int copilot_first = 761;           // + fighter
constexpr int evacuation_pod_first = 777;    // + fighter
constexpr int readying_first = 793;          // + fighter
constexpr int transporter = 841;
constexpr int shuttle_crew_first = 842;      // + shuttle
constexpr int searching = 858;
constexpr int away_at_site = 859;
constexpr int medibay = 860;
constexpr int detention = 861;
constexpr int escaped = 862;
constexpr int hijacked_shuttle_first = 863;  // + shuttle
constexpr int preparing_for_combat = 879;
constexpr int ready_to_deploy = 880;
constexpr int awaiting_extraction = 882;
constexpr int vehicle_crew_first = 883;      // + ground vehicle
constexpr int none = 0x7FFF;
}  // namespace duty_code

// The saved size of the base person record.
constexpr size_t person_record_bytes = 952;

class PERSON_CLASS {
public:
    PERSON_CLASS();
    virtual ~PERSON_CLASS();
    PERSON_CLASS(const PERSON_CLASS&) = delete;
    PERSON_CLASS& operator=(const PERSON_CLASS&) = delete;

    // --- the fourteen virtual operations, in slot order
    virtual void init(int type, bool keep_items);
    virtual void set_healing(int points) { healing = static_cast<int16_t>(points); }
    virtual bool is_real() const { return true; }
    virtual void set_duty(int code);
    virtual void update();
    virtual void save(byte_writer& out) const;
    // "" or the fault (a short record never reads past the end).
    virtual std::string load(byte_reader& in);
    virtual int on_event(int event);
    virtual LOCATION* location_query(int kind);
    virtual int home_location(int) const { return -1; }
    virtual bool can_enter(const LOCATION* location) const;
    virtual void take_damage(int amount);
    virtual void add_flags(int bits) { state = static_cast<int16_t>(state | bits); }
    virtual int flags() const { return state; }

    // --- accessors
    bool is_alive() const { return (state & person_active) != 0; }
    int hunger_percent() const { return hunger_minutes * 100 / 480; }
    // The on-foot treatment's view of the record: the minutes on duty as a
    // share of a 480-minute shift, and the two gauges it writes (health
    // 0..100, the FF gauge 0..100 with 0 best).
    int fatigue_percent() const { return hunger_percent(); }
    void set_health(int value) { health = static_cast<int8_t>(value < 0 ? 0 : value > 100 ? 100 : value); }
    void set_injury(int value) { fatigue = static_cast<int8_t>(value < 0 ? 0 : value > 100 ? 100 : value); }
    int clear_flags(int bits) {
        state = static_cast<int16_t>(state & ~bits);
        return state;
    }
    LOCATION* get_location() const { return location; }
    LOCATION* get_target() const { return target; }
    platform::handle32 handle() const { return handle_; }

    // --- operations
    bool is_available() const { return is_alive() && (duty == duty_code::on_station || duty == duty_code::none); }
    virtual void vacate();
    void kill();
    virtual void restore();
    void cure_infection() { clear_flags(person_infected); }
    void push_duty(int code, int location_id);
    void pop_duty();
    void drop_duty(int code);
    void enter_location(LOCATION* where);
    // Only LOCATION::add_person and LOCATION::remove_person call these two.
    void set_location(LOCATION* where);
    void leave_location();
    void set_target(int id);
    void set_target_to_component(int index);
    void move_step();
    void evacuation_step();
    void move_to_best_neighbour();
    static int galley_location(int i);

    const char* status_text() const;
    uint32_t health_colour() const;
    uint32_t fatigue_colour() const;
    uint32_t status_colour() const;
    uint32_t duty_colour() const;
    uint32_t colour() const;

    // --- fields
    uint8_t skill = 0;
    uint8_t gagged = 0;  // non-zero: the person sends no radio messages
    uint8_t gear_a = 0, gear_b = 0;
    int16_t items[462] = {};
    LOCATION* location = nullptr;
    LOCATION* target = nullptr;
    int16_t earlier_duty = -1;
    int16_t previous_duty = -1;
    int16_t duty = -1;
    int16_t state = 0;
    int16_t mission = 0;
    int16_t site = 0;
    uint8_t heal_points = 0;
    uint8_t rest_points = 0;
    int8_t health = 0;
    int8_t fatigue = 0;
    uint16_t hunger_minutes = 0;
    int16_t experience_points = 0;
    int16_t location_id = -1;
    int16_t target_id = -1;
    int16_t type = 0;
    int16_t healing = 0;
    int16_t route_retries = -1;

private:
    void go_to_rest(int target_bits);
    platform::handle32 handle_;
};

#pragma once
// The crew of the carrier by class: officers in their eight roles, the
// pilots and the player's own person, system and flight engineers, medics and
// the seven marine kinds, each with its empty placeholder that stands in a
// slot without a crew member (a dead person that is not real). The class
// decides where the person goes on station and off duty, what it carries
// when reset, what it adds to its record and what it does each game minute.
// The visitors (guests, prisoners, intruders) are in player/hostiles.h.
#include <cstdint>
#include <span>
#include <string>

#include "player/person.h"

// One entry of a starting kit: item number and count.
struct kit_item {
    int16_t item;
    int16_t count;
};

// The saved sizes of the class records.
constexpr size_t officer_record_bytes = 954;
constexpr size_t pilot_record_bytes = 963;
constexpr size_t marine_record_bytes = 954;

// The empty placeholder of a crew class: its reset leaves a dead person that
// is not real and takes no healing.
template <typename Base>
class empty_of : public Base {
public:
    void set_healing(int) override {}
    bool is_real() const override { return false; }
    void reset(int person_type) override {
        Base::reset(person_type);
        this->kill();
    }
};

class OFFICER_CLASS : public PERSON_CLASS {
public:
    void set_duty(int code) override;
    void update() override;
    void save(byte_writer& out) const override;
    std::string load(byte_reader& in) override;
    // Events 2..5 clone a dead officer; the others as for every person.
    int on_event(int event) override;
    int home_location(int i) const override;

    // init, the drawn skill and the starting kit.
    virtual void reset(int person_type);
    virtual const char* name() const = 0;
    // Alive again after cloning, items kept, at the medibay's duty.
    virtual void revive();

    uint8_t officer_reserved = 0;
    uint8_t base_skill = 0;

protected:
    virtual std::span<const kit_item> kit() const;
    // The officer update: back on station once fully rested; the base update.
    void officer_update();
    // The rule of role 0..7: on station at its place, otherwise the
    // officer's; the comms and navigations officers report going off duty.
    void role_set_duty(int code, int role);
    void save_officer_part(byte_writer& out) const;
    void load_officer_part(byte_reader& in);
};

// The eight officer roles (0 chief engineer .. 7 tactical officer): each
// goes on station at its own place and has its own full name.
const char* officer_full_name(int role);

template <int Role>
class officer_role : public OFFICER_CLASS {
public:
    void set_duty(int code) override { role_set_duty(code, Role); }
    const char* name() const override { return officer_full_name(Role); }
};

class CHIEF_ENGINEER_CLASS : public officer_role<0> {};
class FLIGHT_OFFICER_CLASS : public officer_role<1> {};
class COMMS_OFFICER_CLASS : public officer_role<2> {};
class NAVIGATIONS_OFFICER_CLASS : public officer_role<3> {};
class COMBAT_OFFICER_CLASS : public officer_role<4> {};
class MEDICAL_OFFICER_CLASS : public officer_role<5> {};
class RESEARCH_ENGINEER_CLASS : public officer_role<6> {};
class TACTICAL_OFFICER_CLASS : public officer_role<7> {};
class EMPTY_OFFICER_CLASS : public empty_of<OFFICER_CLASS> {
public:
    const char* name() const override { return "Empty Officer"; }
};

class PILOT_CLASS : public OFFICER_CLASS {
public:
    void set_duty(int code) override;
    void save(byte_writer& out) const override;
    std::string load(byte_reader& in) override;
    int home_location(int i) const override;
    void reset(int person_type) override;
    void restore() override;
    void revive() override;

    uint8_t dogfighting = 0;
    uint8_t bombing_accuracy = 0;
    int16_t combat_missions = 0;
    int16_t combat_kills = 0;
    uint8_t base_dogfighting = 0;
    uint8_t base_bombing_accuracy = 0;
    uint8_t pilot_reserved = 0;

protected:
    std::span<const kit_item> kit() const override;
};

// The player's own person: never tires or hungers.
class ALTER_EGO_CLASS : public PILOT_CLASS {
public:
    void set_duty(int code) override;
    void update() override;
    // The player's name (null without a command state).
    const char* name() const override;

protected:
    std::span<const kit_item> kit() const override;
};

// The named pilots 0..7, each with its call sign.
const char* pilot_name(int number);

template <int Number>
class named_pilot : public PILOT_CLASS {
public:
    const char* name() const override { return pilot_name(Number); }
};

class SCORPION_CLASS : public named_pilot<0> {};
class NIGHTWING_CLASS : public named_pilot<1> {};
class HELLRAISER_CLASS : public named_pilot<2> {};
class ROAMER_CLASS : public named_pilot<3> {};
class LACE_CLASS : public named_pilot<4> {};
class ROGUE_CLASS : public named_pilot<5> {};
class SHADOW_CLASS : public named_pilot<6> {};
class STARFIRE_CLASS : public named_pilot<7> {};
class EMPTY_PILOT_CLASS : public empty_of<PILOT_CLASS> {
public:
    const char* name() const override { return "Empty Pilot"; }
};

class SYSTEM_ENGINEER_CLASS : public PERSON_CLASS {
public:
    void set_duty(int code) override;
    void update() override;
    int home_location(int i) const override;
    // An engineer may always step into the place he is sent to work in.
    bool can_enter(const LOCATION* where) const override;
    // Engineers at repair or deck work do not become radiated.
    void add_flags(int bits) override;
    virtual void reset(int person_type);
};
class EMPTY_SYSTEM_ENGINEER_CLASS : public empty_of<SYSTEM_ENGINEER_CLASS> {};

class FLIGHT_ENGINEER_CLASS : public PERSON_CLASS {
public:
    void set_duty(int code) override;
    void update() override;
    int home_location(int i) const override;
    virtual void reset(int person_type);
};
class EMPTY_FLIGHT_ENGINEER_CLASS : public empty_of<FLIGHT_ENGINEER_CLASS> {};

class MEDIC_CLASS : public PERSON_CLASS {
public:
    void set_duty(int code) override;
    void update() override;
    int home_location(int i) const override;
    // New healing pools for the wounded here, from a drawn one on.
    virtual void treat();
    virtual void reset(int person_type);
};
class EMPTY_MEDIC_CLASS : public empty_of<MEDIC_CLASS> {};

class MARINE_CLASS : public PERSON_CLASS {
public:
    void set_duty(int code) override;
    void update() override;
    void save(byte_writer& out) const override;
    std::string load(byte_reader& in) override;
    // Event 1: the minutes of preparation left; event 7: the combat
    // officer's drill shortens a preparation at a stocked troop bay.
    int on_event(int event) override;
    // Every kind shares one list: troop quarters, fitness center, library.
    int home_location(int i) const override;
    void take_damage(int amount) override;

    virtual void reset(int person_type);
    // One hit on a hostile here: 1 when a hostile was hit.
    virtual int fight();
    virtual int marine_type() const = 0;

    void make_ready();
    // Clears ready and the ration; whether there was a ration.
    bool stand_down();
    bool is_preparing() const { return (state & person_active) && prep_minutes > 0; }

    int8_t prep_minutes = 0;
    uint8_t field_ration = 0;

protected:
    virtual std::span<const kit_item> kit() const = 0;
    // The kinds' rule: off duty to the troop quarters, saved duties kept.
    void kind_set_duty(int code);
};

// The starting kit of marine type 1..7.
std::span<const kit_item> marine_kit(int type);

// A marine kind: its type number and kit; off duty it goes to the troop
// quarters keeping its saved duties.
template <int Type>
class marine_kind : public MARINE_CLASS {
public:
    void set_duty(int code) override { kind_set_duty(code); }
    int marine_type() const override { return Type; }

protected:
    std::span<const kit_item> kit() const override { return marine_kit(Type); }
};

// The first two kinds are crossed: MARINE1 is type 2, MARINE2 type 1.
class MARINE1_CLASS : public marine_kind<2> {};
class MARINE2_CLASS : public marine_kind<1> {};
class MARINE3_CLASS : public MARINE2_CLASS {
public:
    int marine_type() const override { return 3; }

protected:
    std::span<const kit_item> kit() const override { return marine_kit(3); }
};
class MARINE4_CLASS : public marine_kind<4> {};
class MARINE5_CLASS : public marine_kind<5> {};
class MARINE6_CLASS : public marine_kind<6> {};
class MARINE7_CLASS : public marine_kind<7> {};
class EMPTY_MARINE_CLASS : public empty_of<MARINE1_CLASS> {
public:
    int marine_type() const override { return 0; }
};

// The class's reset of whatever crew class the person is (officers, pilots,
// engineers, medics, marines); a guest is admitted without a name, an empty
// prisoner set up empty, anyone else given init (type, false).
void reset_person(PERSON_CLASS* person, int person_type);

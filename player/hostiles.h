#pragma once
// The visitors aboard: guests, prisoners and intruders, and the hostile
// behaviour they share once loose (an escaped guest or prisoner, every
// intruder): attack the crew in the same place, sabotage its components,
// wander off. Each fills one personnel slot of its kind; the empty guest and
// prisoner classes stand in slots without a visitor.
#include <cstdint>
#include <string>

#include "player/person.h"

// The saved size of a guest's record (its name in front of the base record).
constexpr size_t guest_record_bytes = 972;
// The longest guest name kept (the field holds it and its NUL).
constexpr size_t guest_name_length = 19;

class HOSTILE_CLASS : public PERSON_CLASS {
public:
    void update() override;
    int flags() const override { return state | person_hostile; }

    // One hit on someone here who is not hostile: 1 when someone was hit.
    virtual int attack();
    // With chance 1 in 10, damage to a component here: 1 when done.
    virtual int sabotage();
    // With chance 1 in 5 once arrived, a step to the best neighbour: 1 when taken.
    virtual int wander();

protected:
    // The hostile update: attack, else sabotage, else wander while escaped
    // aboard; then the base update.
    void hostile_update();
};

class GUEST_CLASS : public HOSTILE_CLASS {
public:
    void set_duty(int code) override;
    void save(byte_writer& out) const override;
    std::string load(byte_reader& in) override;
    int home_location(int i) const override;
    int flags() const override;

    // Fills the slot with a guest of that name (cut to 19 characters; null is
    // an empty name).
    virtual void admit(int person_type, const char* guest_name);
    // The guest leaves: name "- - -", then vacant.
    virtual void dismiss();

    char name[20] = {};
};

class EMPTY_GUEST_CLASS : public GUEST_CLASS {
public:
    void set_healing(int) override {}
    bool is_real() const override { return false; }
    // The guest's admit as "Empty Guest", then dead.
    void admit(int person_type, const char* guest_name) override;
};

class PRISONER_CLASS : public HOSTILE_CLASS {
public:
    void set_duty(int code) override;
    void update() override;
    int home_location(int i) const override;
    int flags() const override;
};

class EMPTY_PRISONER_CLASS : public PRISONER_CLASS {
public:
    void set_healing(int) override {}
    bool is_real() const override { return false; }
    int flags() const override { return PRISONER_CLASS::flags() & ~person_vacant; }
    // init (type, false), then dead.
    virtual void reset_empty(int person_type);
};

class INTRUDER_CLASS : public HOSTILE_CLASS {};

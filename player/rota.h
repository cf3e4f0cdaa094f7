#pragma once
// A work rota over a run of personnel slots, as the officers keep them for
// their teams: each person is sorted into a class (1 tired at work, 2 fit at
// work, 3 tired on station, 4 fit on station, 5 resting, 6 rested, 0 not
// counted); members of a class are drawn at random and moved between classes
// by a new duty.
#include "core/core.h"
#include "player/gamer.h"

class crew_rota {
public:
    // `at_work` and `standing_by` say which duties are the team's work and
    // its station; off duty (0x7FFF) is resting.
    crew_rota(GAMER_CLASS& g, int first, int count, bool (*at_work)(int duty), bool (*standing_by)(int duty))
        : g_(g), first_(first), count_(count < 40 ? count : 40) {
        for (int k = 0; k < count_; ++k) {
            const PERSON_CLASS* p = g.person(first + k);
            const int d = p->duty;
            if (at_work(d)) cls_[k] = p->fatigue > 25 ? 1 : p->health > 74 ? 2 : 1;
            else if (standing_by(d)) cls_[k] = p->fatigue > 25 ? 3 : p->health > 74 ? 4 : 3;
            else if (d == duty_code::none) cls_[k] = p->fatigue > 15 ? 5 : p->health > 84 ? 6 : 5;
            else cls_[k] = 0;
        }
    }

    int in_class(int c) const {
        int n = 0;
        for (int k = 0; k < count_; ++k) n += cls_[k] == c ? 1 : 0;
        return n;
    }
    int class_of(int k) const { return cls_[k]; }
    // A member of class c drawn at random; the class must have one.
    int drawn(int c) const {
        for (;;) {
            const int k = static_cast<int>(rand_float(static_cast<float>(count_)));
            if (k < count_ && cls_[k] == c) return k;
        }
    }
    void assign(int k, int duty, int c) {
        g_.person(first_ + k)->set_duty(duty);
        cls_[k] = c;
    }
    PERSON_CLASS* member(int k) const { return g_.person(first_ + k); }

private:
    GAMER_CLASS& g_;
    int first_, count_;
    int cls_[40] = {};
};

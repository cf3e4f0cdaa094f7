#pragma once
// The crew slots of the carrier's officers, and the mark of a person without one.
namespace officer_slots {

inline constexpr int chief_engineer = 1, flight_officer = 2, comms_officer = 3, navigations_officer = 4,
                     combat_officer = 5, medical_officer = 6, research_engineer = 7, tactical_officer = 8;
inline constexpr int no_slot = 255;

}  // namespace officer_slots

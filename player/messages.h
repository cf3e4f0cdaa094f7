#pragma once
// Crew messages and given-advisory checks: the items of the command state's
// `messages` and `checks` lists.
#include <cstdint>
#include <optional>
#include <string>

struct crew_message {
    int16_t sound_row = 9999;  // row of the sound table, 9999 none
    uint8_t category = 255;    // the speaking officer's slot 0..8, 255 none
    // Owned copies; each may be missing.
    std::optional<std::string> text, sound_name, extra_sound;

    // Frees the texts and returns to the empty message.
    void clear() { *this = crew_message{}; }
};

// An advisory given (id, 0, 0) or another triple a later step records.
struct advisory_check {
    int16_t a = 0, b = 0, c = 0;
    friend bool operator==(const advisory_check&, const advisory_check&) = default;
};

// The template's text with its first "%s" replaced by the subject's text; the
// rest is copied as it stands (a data row is never used as a format).
std::string compose_message_text(const std::string& template_text, const std::string& subject);

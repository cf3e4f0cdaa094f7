#pragma once
// The effects services that start-up and the world tick call: the effect
// tunables of "qvsfx.ini", and stand-ins for the effects manager and the
// fast particles until they land (they replace these here).
#include <map>
#include <string>

// One record of the effect tunables: a section "[model.effect.mod]" of
// qvsfx.ini with its key=value lines (keys lower-cased).
struct sfx_record {
    std::string name;
    std::map<std::string, std::string> values;
};

// Adds the placeholder effect to the global effects manager and removes it
// again, which registers the manager.
void sfx_manager_register();
bool sfx_manager_registered();
// Reads the effect tunables from `file_name` of the working folder; a
// missing or unreadable file leaves none (every effect keeps its defaults).
void qvsfx_read(const char* file_name);
// Reads them from a text (tests, and the file reader).
void qvsfx_read_text(const std::string& text);
// The record (model key, effect, mod), matched without case; null when absent.
const sfx_record* sfx_find_mod(const char* model, const char* effect, const char* mod);
bool sfx_has_mod(const char* model, const char* effect, const char* mod);
// The value of a key of a record (without case), null when absent.
const char* sfx_get_param(const sfx_record* record, const char* key);
// The fast-particle manager's hyperspace switch and focus.
void fast_particles_set_hyperspace_fx(bool on);
void fast_particles_clear_focus();
// Each frame after the scene: the effect managers' update, queue and render
// passes and the fast particles (stand-in: nothing is drawn).
void effect_managers_render();

#include "effects/effects_services.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace {
bool registered = false;
bool hyperspace_fx = false;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The tunables by lower-cased section name.
std::map<std::string, std::unique_ptr<sfx_record>>& tunables() {
    static std::map<std::string, std::unique_ptr<sfx_record>> table;
    return table;
}
}  // namespace

void sfx_manager_register() { registered = true; }
bool sfx_manager_registered() { return registered; }

void qvsfx_read_text(const std::string& text) {
    auto& table = tunables();
    table.clear();
    const platform::profile_document doc(text);
    for (const std::string& section : doc.section_names()) {
        auto record = std::make_unique<sfx_record>();
        record->name = section;
        for (const std::string& key : doc.key_names(section))
            if (std::optional<std::string> v = doc.get(section, key)) record->values.emplace(lowered(key), *v);
        table.emplace(lowered(section), std::move(record));
    }
}

void qvsfx_read(const char* file_name) {
    std::optional<std::string> text =
        file_name ? platform::read_whole_file(file_name, platform::profile_file_cap) : std::nullopt;
    qvsfx_read_text(text ? *text : std::string());
}

const sfx_record* sfx_find_mod(const char* model, const char* effect, const char* mod) {
    if (!model || !effect || !mod) return nullptr;
    auto& table = tunables();
    auto it = table.find(lowered(std::string(model) + "." + effect + "." + mod));
    return it == table.end() ? nullptr : it->second.get();
}

bool sfx_has_mod(const char* model, const char* effect, const char* mod) {
    return sfx_find_mod(model, effect, mod) != nullptr;
}

const char* sfx_get_param(const sfx_record* record, const char* key) {
    if (!record || !key) return nullptr;
    auto it = record->values.find(lowered(key));
    return it == record->values.end() ? nullptr : it->second.c_str();
}

void fast_particles_set_hyperspace_fx(bool on) { hyperspace_fx = on; }
void fast_particles_clear_focus() {}

void effect_managers_render() {}

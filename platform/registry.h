#pragma once
// The stand-in for the system registry: the values the game reads live in
// "registry.ini" in the user's configuration folder, a key being a section
// and a value one of its lines ("[lobby]" then "path=/opt/lobby" is the
// value lobby/path). Read only, through the profile reader.
#include <string>
#include <string_view>

namespace platform {

// The user's configuration folder of the game, with a trailing '/':
// "$XDG_CONFIG_HOME/quorvex/", or "$HOME/.config/quorvex/" when that
// variable is unset or not an absolute path (as the XDG rules say); empty
// when neither gives a folder.
std::string config_folder();
// The registry file in it (empty when there is no configuration folder).
std::string registry_file();

enum class registry_read_result { found, no_key, no_value };
// The text value `name` of `key`: `no_key` when the file or the section is
// missing, `no_value` when the section holds no such line or an empty one.
registry_read_result registry_read(std::string_view key, std::string_view name, std::string& value);

}  // namespace platform

#pragma once
// The configuration manager: a table of typed options and a table of key
// bindings kept in one INI file of the working folder. Options are looked up
// by name; key texts ("SHIFT+ESC", "JBUTTON3", "MBUTTON00") are entered into
// three maps (keyboard scan code by modifier combination, joystick buttons,
// mouse buttons) that the input devices poll, and are turned back into texts
// for the CONFIG screen.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

// Option types; the numbers are the ones getType answers.
enum config_type : int32_t {
    config_none = 0,
    config_bool = 1,
    config_int = 2,
    config_float = 3,
    config_level = 4,
    config_string = 5,
};

// Level values.
enum config_level_value : int32_t { level_none = 0, level_low = 1, level_medium = 2, level_high = 3 };

// Longest value, key text, name or section kept; longer ones are cut.
inline constexpr size_t config_text_max = 255;
// A buffer that keyNameOfCommand and pressedKeyName write into.
inline constexpr size_t key_text_buffer_size = config_text_max + 1;

// What `open` receives per option.
struct config_option_def {
    const char* section;
    int32_t type;
    const char* name;
    const char* default_text;
};

// One option. Its type is set by the first assignment and never changes: an
// assignment of another type leaves the record as it was.
struct config_option {
    int32_t type = config_none;
    bool has_value = false;
    bool bool_value = false;
    int32_t int_value = 0;   // int and level
    double float_value = 0;
    std::string string_value;
    std::string default_text;
    std::string name = "UNNAMED";
    std::string section;

    bool assign_bool(bool v);
    bool assign_int(int32_t v);
    bool assign_float(double v);
    bool assign_level(int32_t v);
    bool assign_string(const char* v);
};

// One key binding; the same record is the definition `open` receives.
struct key_binding {
    const char* section;
    const char* key;        // the INI key: the command's name
    char key_text[config_text_max + 1];  // "F1", "SHIFT+ESC", "JBUTTON2", "MBUTTON00"
    int32_t command;        // never 0
};

// Names of the keyboard scan codes 0..254; codes without a name are empty.
inline constexpr int key_name_count = 255;
extern const char* const key_names[key_name_count];

// The modifier column of the key map: shift*4 + ctrl*2 + alt.
inline constexpr int modifier_column(bool shift, bool ctrl, bool alt) { return (shift ? 4 : 0) + (ctrl ? 2 : 0) + (alt ? 1 : 0); }

// The input devices and their states of the last poll, from which the maps
// are polled. Each device may be absent (no controller attached, or the
// devices never opened); an absent device's state stays as it is, cleared
// unless a test set it.
struct config_device_state {
    uint8_t keyboard[256] = {};  // DirectInput scan codes, bit 0x80 = down
    platform::mouse_state mouse;
    platform::joystick_state joystick;
    platform::input_caps keyboard_caps, mouse_caps, joystick_caps;
    std::unique_ptr<platform::input_device> keyboard_device, mouse_device, joystick_device;
    // The command scan: 0..7 mouse buttons, 256..383 controller buttons, 512..767 keys.
    int32_t scan = 0;
};

class ConfigMgr {
public:
    ConfigMgr();
    ConfigMgr(const ConfigMgr&) = delete;
    ConfigMgr& operator=(const ConfigMgr&) = delete;

    // Slot order: writeHeader, destructor, open, save, load.
    virtual bool writeHeader(std::FILE* file);
    virtual ~ConfigMgr();
    // Builds the path (working folder, '\', file name) and both tables, marks
    // the manager opened and loads the file.
    virtual bool open(const char* file_name, const key_binding* keys, int key_count, const config_option_def* options,
                      int option_count, bool modifiers);
    // Writes every key binding and option into the file, which is replaced
    // whole (a temporary file and a rename). False before `open` or when the
    // file cannot be written.
    virtual bool save();
    // Reads every key binding and option; a missing file is written from the
    // current values. An existing file is never rewritten by a load.
    virtual bool load();

    config_option* find(const char* name);
    const config_option* find(const char* name) const;
    int getType(const char* name) const;
    // A name no option has, an option of another type, or one without a
    // value gives false, 0, 0 or null. The text belongs to the option and
    // stays valid until the option is next assigned.
    bool getBool(const char* name) const;
    int getInt(const char* name) const;
    double getFloat(const char* name) const;
    int getLevel(const char* name) const;
    const char* getString(const char* name) const;
    // Set changed, then assign. The file is not written until `save`.
    bool setBool(const char* name, bool value);
    bool setInt(const char* name, int value);
    bool setFloat(const char* name, double value);
    bool setLevel(const char* name, int value);
    bool setString(const char* name, const char* text);

    // Stores the text in the command's binding and enters the command into
    // the maps. Only the new slot is written.
    void bindKey(int command, const char* key_text);
    // The text of the key, combination or button the command is bound to:
    // a key name of the table, or `buffer` (key_text_buffer_size bytes)
    // filled; null when the command is bound to nothing.
    const char* keyNameOfCommand(int command, char* buffer) const;
    // Polls the devices and describes the first button or key held down, for
    // key assignment; null when none is held.
    const char* pressedKeyName(char* buffer);

    // ---- the input devices ----
    // Creates and acquires the keyboard, the mouse and the first controller
    // for the window and reads their capabilities; false without an
    // interface. A device that cannot be made is simply absent.
    bool openDevices(platform::window_handle window, platform::input_interface* in);
    // Reads the three states, acquiring a device again after lost input;
    // false only when the controller's read finally fails.
    bool pollDevices();
    bool poll() { return pollDevices(); }
    // A new poll, then the first bound command held in it (0 for none).
    int nextCommand();
    // The next bound command held in the current poll, 0 when the scan is
    // done. A held key is consumed whether or not it is bound; an unbound
    // button is not.
    int nextPressedCommand();
    // Raw controller axis: kind 0 X, 1 Y, 2 Z, 3 twist, 6 the first slider; 0 otherwise.
    int joystickAxis(int kind) const;
    // The hat's raw value, or -1 when the controller has no hat `index`.
    int joystickPov(int index) const;
    int joystickAxisCount() const { return devices.joystick_caps.axes; }
    int joystickPovCount() const { return devices.joystick_caps.povs; }
    // The wheel movement of the last poll when the mouse has a wheel axis.
    int mouseWheel() const { return devices.mouse_caps.axes > 2 ? devices.mouse.z : 0; }
    // Unacquires and releases the keyboard, the mouse and the controller.
    void closeDevices();

    // The maps and tables, as the input code and the tests read them.
    int32_t key_map[256][8] = {};
    int32_t joystick_map[128] = {};
    int32_t mouse_map[8] = {};
    bool opened = false;
    bool modifiers = true;
    std::vector<key_binding> keys;
    std::string path;
    // Why the last load found the file there but could not read it (a FIFO,
    // a device, a folder, one past the cap), as one log line; empty otherwise.
    // The settings then read as defaults and the file is never replaced.
    std::string load_fault;
    std::vector<config_option> options;
    bool changed = false;
    config_device_state devices;

protected:
    // Frees both tables and clears the maps (what the destructor does).
    void clear_tables();
};

// Formats an option value as the file holds it.
std::string config_format_float(double value);
const char* config_level_text(int level);
bool config_parse_bool(const std::string& upper_text);
int config_parse_level(const std::string& upper_text);

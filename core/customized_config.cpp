/*
 * Declares the program's key bindings and options, loads them through ConfigMgr and looks for the
 * player's portrait. The set-up step calls build, which hands both tables to open, and the
 * tear-down step releases what was built. The portrait search is a separate, later stage, because
 * it needs the texture services that config_textures points to. Its result lives in the global
 * player_image_name, which build and tear_down both clear, so a search has to come after build for
 * its result to last.
 */
#include "core/customized_config.h"

// The 63 key bindings, in the order the file holds them. Where two commands
// share a default ("SHIFT+W": PitchLeft and Run), the later one owns the slot.
const key_binding customized_keys[customized_key_count] = {
    {"frontend", "ScreenShot", "Ctrl+G", 10},
    {"frontend", "quit", "ESC", 15},
    {"frontend", "exit", "SHIFT+ESC", 11},
    {"frontend", "saveStats", "NUM-", 14},
    {"frontend", "logistix", "F1", 1},
    {"frontend", "tactical", "F2", 2},
    {"frontend", "navitron", "F3", 3},
    {"frontend", "tradcom", "F4", 4},
    {"frontend", "miscon", "F5", 5},
    {"frontend", "roster", "F6", 6},
    {"frontend", "commlink", "F7", 7},
    {"frontend", "config", "F8", 8},
    {"frontend", "ElapseTime1", "Ctrl+T", 12},
    {"frontend", "ElapseTime2", "Ctrl+Shift+T", 13},
    {"Joystick", "HatMode", "ALT+J", 16},
    {"Joystick", "FireLaser", "JBUTTON1", 17},
    {"Joystick", "FireMissile", "JBUTTON2", 18},
    {"Joystick", "NearestTrgtInLineOfSight", "JBUTTON3", 24},
    {"Joystick", "ClosestAttacker", "JBUTTON4", 22},
    {"Joystick", "ClosestEnemyTrgt", "JBUTTON5", 21},
    {"Joystick", "ClosestAttackerToCurTrgt", "JBUTTON6", 23},
    {"Joystick", "PrevEnemyTrgt", "JBUTTON7", 19},
    {"Joystick", "NextEnemyTrgt", "JBUTTON8", 20},
    {"Joystick", "CycleWeapon", "JBUTTON9", 25},
    {"FP", "FireWeapon", "MBUTTON00", 32},
    {"FP", "MoveForward", "W", 33},
    {"FP", "MoveBackward", "S", 34},
    {"FP", "StrafeLeft", "A", 35},
    {"FP", "StrafeRight", "D", 36},
    {"FP", "TurnLeft", "Q", 37},
    {"FP", "TurnRight", "E", 38},
    {"FP", "MoveUp", "F", 39},
    {"FP", "MoveDown", "Z", 40},
    {"FP", "RollLeft", "SHIFT+A", 41},
    {"FP", "RollRight", "SHIFT+D", 42},
    {"FP", "PitchLeft", "SHIFT+W", 43},
    {"FP", "PitchRight", "SHIFT+S", 44},
    {"FP", "Crouch", "C", 45},
    {"FP", "Jump", "SPACE", 46},
    {"FP", "Prone", "X", 47},
    {"FP", "ProneDive", "V", 94},
    {"FP", "RunWalkToggle", "BACK", 49},
    {"FP", "Run", "SHIFT+W", 50},
    {"FP", "Salute", ";", 52},
    {"FP", "Wave", "'", 53},
    {"FP", "FollowMe", "SHIFT+;", 54},
    {"FP", "HoldPosition", "SHIFT+'", 55},
    {"FP", "HolsterWeapon", "0", 70},
    {"FP", "Weapon 1", "1", 71},
    {"FP", "Weapon 2", "2", 72},
    {"FP", "Weapon 3", "3", 73},
    {"FP", "DIE", "4", 74},
    {"FP", "APM", "5", 75},
    {"FP", "GrenadeFlash", "6", 76},
    {"FP", "GrenadeFrag", "7", 77},
    {"FP", "GrenadeSmoke", "8", 78},
    {"FP", "GrenadeProx", "9", 79},
    {"FP", "Medkit", "M", 80},
    {"FP", "Toolkit", "K", 81},
    {"FP", "TDU/WDU", "J", 91},
    {"FP", "PRL/PSU/PSS", "L", 92},
    {"FP", "ReloadWeapon", "R", 82},
    {"FP", "WeaponMode", "G", 93},
};

// The 100 options, in the order the file holds them. A default is the text
// the file reader is handed; an empty int default reads as 0.
const config_option_def customized_options[customized_option_count] = {
    {"config", config_bool, "SoundFX", "true"},
    {"config", config_bool, "Music", "true"},
    {"config", config_int, "SoundFXVolume", "10"},
    {"config", config_int, "MusicVolume", "5"},
    {"config", config_bool, "BridgeCommsChatter", "true"},
    {"config", config_string, "NpcCraftGunSounds", "ALL"},
    {"config", config_string, "Resolution", "800x600"},
    {"config", config_string, "TextureFiltering", "TRILINEAR"},
    {"config", config_string, "LightingQuality", "MEDIUM"},
    {"config", config_int, "FullScreenAA", "0"},
    {"config", config_string, "Gamma", "OFF"},
    {"config", config_bool, "EnvironmentMap", "true"},
    {"config", config_bool, "SpecularLighting", "true"},
    {"config", config_bool, "SpecularMaps", "true"},
    {"config", config_bool, "GlowMaps", "true"},
    {"config", config_bool, "CompressedTextures", "true"},
    {"config", config_bool, "OptimizeModels", "false"},
    {"config", config_bool, "PreloadModels", "false"},
    {"config", config_bool, "PreloadSkelModels", "false"},
    {"config", config_bool, "HardwareTL", "true"},
    {"config", config_string, "SpaceBackground", "32"},
    {"config", config_bool, "EnvironMap", "true"},
    {"config", config_bool, "DynamicStarsFX", "true"},
    {"config", config_bool, "LeakDamageFX", "true"},
    {"config", config_bool, "ExplodingChildParticleFX", "true"},
    {"config", config_bool, "ExplosionFragments", "true"},
    {"config", config_bool, "ImpactDamageFX", "true"},
    {"config", config_string, "WeatherQuality", "MEDIUM"},
    {"config", config_string, "WaterQuality", "HIGH"},
    {"config", config_string, "WaterReflection", "LOW"},
    {"config", config_string, "TerrainLightingQuality", "HIGH"},
    {"config", config_string, "PteCloudQuality", "LOW"},
    {"config", config_bool, "HyperspaceFX", "true"},
    {"config", config_string, "TerrainVisibility", "HIGH"},
    {"config", config_bool, "FlightPathTrails", "false"},
    {"config", config_string, "ContrailFX", "BITMAP"},
    {"config", config_bool, "ExtPlanetCloudMap", "true"},
    {"config", config_bool, "PteGrass", "true"},
    {"config", config_bool, "PteTrees", "true"},
    {"config", config_bool, "PteTreeModels", "false"},
    {"config", config_bool, "PteFlocks", "true"},
    {"config", config_bool, "PteGroundDetailMesh", "true"},
    {"config", config_bool, "PteGroundDetailTexture", "true"},
    {"config", config_bool, "PteOceanDetailMesh", "true"},
    {"config", config_bool, "PteOceanDetailTexture", "true"},
    {"config", config_bool, "PteNoOceanShader", "false"},
    {"config", config_bool, "PteCloudPlane", "true"},
    {"config", config_bool, "PteNoCloudShader", "false"},
    {"config", config_bool, "DefaultRollYaw", "true"},
    {"config", config_int, "FlightDynamics", "0"},
    {"config", config_int, "Throttle", "0"},
    {"config", config_int, "PrimaryHatMode", "1"},
    {"config", config_int, "MouseInvertY", "0"},
    {"config", config_int, "Controller", "2"},
    {"config", config_string, "ZRFEFontName", "Tahoma Bold"},
    {"config", config_int, "ZRFEFontSize", "8"},
    {"config", config_int, "ZRFEFontFlags", "0"},
    {"config", config_string, "ZRKFontName1", "Tahoma Bold"},
    {"config", config_string, "ZRKFontName2", "Arial"},
    {"player", config_string, "Name", ""},
    {"player", config_string, "Sex", ""},
    {"player", config_int, "Age", "0"},
    {"player", config_string, "Race", ""},
    {"player", config_string, "Rank", ""},
    {"player", config_string, "Status", ""},
    {"player", config_string, "Caste", ""},
    {"player", config_string, "Career", ""},
    {"player", config_string, "SelfModel", ""},
    {"player", config_string, "AssetClass", ""},
    {"player", config_string, "AssetModel", ""},
    {"player", config_string, "AssetName", ""},
    {"player", config_string, "PrimaryLaunchBase", ""},
    {"player", config_string, "PrimaryLaunchZone", ""},
    {"player", config_string, "PrimaryLaunchScene", ""},
    {"player", config_string, "Assignment", ""},
    {"player", config_string, "ScenarioFile", ""},
    {"player", config_string, "DockLocation", ""},
    {"player", config_string, "StartRegion", ""},
    {"player", config_string, "Currentloc", ""},
    {"player", config_string, "Setnavpoint", ""},
    {"player", config_string, "Sethsdnavpoint", ""},
    {"player", config_int, "Fines", "0"},
    {"player", config_int, "Warrants", "0"},
    {"player", config_int, "Salary", "0"},
    {"player", config_int, "Finances", "0"},
    {"player", config_int, "Experience", "0"},
    {"player_gear", config_float, "GearWeight", "0.0"},
    {"player_gear", config_string, "PrimaryGear", ""},
    {"player_gear", config_string, "SecondaryGear", ""},
    {"player_gear", config_string, "Armor", ""},
    {"player_gear", config_string, "Ammo", ""},
    {"multiplayer", config_string, "MPName", ""},
    {"multiplayer", config_string, "MPAssetName", ""},
    {"multiplayer", config_string, "MPLastServerName", ""},
    {"multiplayer", config_string, "MPLastServerAddress", ""},
    {"multiplayer", config_int, "MPMultiPlayType", ""},
    {"multiplayer", config_int, "MPConnectSpeed", ""},
    {"reserved", config_int, "Language", "0"},
    {"reserved", config_int, "PlayerProfile", "0"},
    {"reserved", config_int, "ExitOption", ""},
};

// Constructing this object opens no file; the tables are declared and qvconfig.ini is read when
// config_static_build calls build. Code that runs before that step, such as the initialiser of
// another global, sees an empty configuration.
CustomizedConfig config;
// This is a global and not a member, so there is one portrait name for the program however many
// CustomizedConfig objects exist. An empty optional means that no portrait was accepted, which
// playerImage reports as null.
std::optional<std::string> player_image_name;
// A borrowed pointer: nothing here frees the table, so whoever sets it must keep the table alive
// for as long as findPlayerImage may be called.
const config_texture_hooks* config_textures = nullptr;

CustomizedConfig::~CustomizedConfig() { player_image_name.reset(); }

// The result is whatever open reports. The portrait is forgotten in either case, so a failed build
// does not leave a name from an earlier run behind.
bool CustomizedConfig::build() {
    // The two counts are also the declared sizes of the arrays, so a new row needs its constant in
    // the header raised as well. Too many rows fail to compile, but too few compile quietly and
    // leave zero-filled entries with null names at the end, which open would then be handed.
    bool loaded = open("qvconfig.ini", customized_keys, customized_key_count, customized_options,
                       customized_option_count, true);
    // Start-up order matters because of this line: a portrait found before build would be dropped
    // here, and findPlayerImage would have to run again.
    player_image_name.reset();
    return loaded;
}

// After this call playerImage gives null, and a pointer it returned earlier is no longer valid.
// Anything that still needs an option's value must read it before the tear-down step runs.
void CustomizedConfig::tear_down() {
    player_image_name.reset();
    clear_tables();
}

// Tries the candidates in order and stops at the first that passes each test, so the order of the
// list is the order of preference. For example, if the .tga is 256 by 256 and the .bmp is 128 by
// 128, the .bmp is taken and the .png is never looked at. When no candidate passes,
// player_image_name keeps the value it had before the call; after a fresh build that is none.
void CustomizedConfig::findPlayerImage() {
    const config_texture_hooks* t = config_textures;
    // The four entries are checked together before the loop, so the loop can call them without
    // further tests. It also means that no texture is loaded unless there is a function to release
    // it with.
    if (!t || !t->texture_set_holds || !t->load_texture || !t->texture_size || !t->release_texture) return;
    for (const char* name : {"player_img.tga", "player_img.bmp", "player_img.png"}) {
        // A player without a portrait is the ordinary case, so an absent file is passed over
        // before a load is tried.
        if (!t->texture_set_holds(name)) continue;
        int handle = t->load_texture(name);
        // Handle 0 is valid; just negative values mean failure. A file that is present but cannot
        // be loaded does not end the search, and there is no handle to release for it.
        if (handle < 0) continue;
        // Starting from zero means that a size call which leaves the variables alone fails the 128
        // by 128 test.
        int width = 0, height = 0;
        t->texture_size(handle, width, height);
        // The texture was loaded just to learn its size. Releasing it before the test covers the
        // accepted and the rejected candidate with one call, and the handle must not be used after
        // this point. What is kept is the file name, so whoever draws the portrait loads it again.
        t->release_texture(handle);
        // Both sides must match exactly; a larger or smaller picture is skipped and not scaled.
        if (width == 128 && height == 128) {
            player_image_name = name;
            return;
        }
    }
}

// The pointer refers to the text inside player_image_name, so it holds until build, tear_down or a
// successful findPlayerImage changes that name. Callers that need it for longer should copy the
// text.
const char* CustomizedConfig::playerImage() const { return player_image_name ? player_image_name->c_str() : nullptr; }

// Returns 0 whatever build reports, so the outcome of opening the file does not reach the set-up
// sequence through this step.
int config_static_build() {
    // A configuration that cannot be written still runs the game on its
    // defaults; only the setup file is fatal at this stage.
    config.build();
    return 0;
}

// A plain function around the member call, since the step below is filled with free functions. It
// acts on the same global object that config_static_build filled.
void config_static_tear_down() { config.tear_down(); }

// A const object at namespace scope is normally private to its source file. The extern declaration
// in the header is what lets the programs' step lists refer to this one, and the same holds for
// the two tables above.
const static_setup_step config_setup_step{"config", config_static_build, config_static_tear_down};

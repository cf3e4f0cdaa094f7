#pragma once
// The program's configuration: a ConfigMgr that declares every key binding
// and every option with its default, kept in "qvconfig.ini" in the working
// folder. Both game programs use the same tables and file.
#include <optional>
#include <string>

#include "core/config_mgr.h"
#include "core/static_setup.h"

inline constexpr int customized_key_count = 63;
inline constexpr int customized_option_count = 100;
extern const key_binding customized_keys[customized_key_count];
extern const config_option_def customized_options[customized_option_count];

class CustomizedConfig : public ConfigMgr {
public:
    CustomizedConfig() = default;
    ~CustomizedConfig() override;

    // The constructor's work, run by the static set-up step "config": declares
    // both tables and opens "qvconfig.ini", loading it or writing it from the
    // defaults; forgets the player's portrait.
    bool build();
    // The destructor's work, run at static tear-down: frees the portrait name
    // and the tables.
    void tear_down();

    bool soundFX() const { return getBool("SoundFX"); }
    bool music() const { return getBool("Music"); }
    bool bridgeCommsChatter() const { return getBool("BridgeCommsChatter"); }
    bool environmentMap() const { return getBool("EnvironmentMap"); }
    bool specularLighting() const { return getBool("SpecularLighting"); }
    bool compressedTextures() const { return getBool("CompressedTextures"); }
    bool optimizeModels() const { return getBool("OptimizeModels"); }
    bool preloadModels() const { return getBool("PreloadModels"); }
    bool preloadSkelModels() const { return getBool("PreloadSkelModels"); }
    bool hardwareTL() const { return getBool("HardwareTL"); }
    bool dynamicStarsFX() const { return getBool("DynamicStarsFX"); }
    bool leakDamageFX() const { return getBool("LeakDamageFX"); }
    bool explodingChildParticleFX() const { return getBool("ExplodingChildParticleFX"); }
    bool hyperspaceFX() const { return getBool("HyperspaceFX"); }
    bool flightPathTrails() const { return getBool("FlightPathTrails"); }
    bool extPlanetCloudMap() const { return getBool("ExtPlanetCloudMap"); }
    bool pteGroundDetailMesh() const { return getBool("PteGroundDetailMesh"); }
    bool pteGroundDetailTexture() const { return getBool("PteGroundDetailTexture"); }
    bool pteOceanDetailMesh() const { return getBool("PteOceanDetailMesh"); }
    bool pteOceanDetailTexture() const { return getBool("PteOceanDetailTexture"); }
    bool pteNoOceanShader() const { return getBool("PteNoOceanShader"); }
    bool pteCloudPlane() const { return getBool("PteCloudPlane"); }
    bool pteNoCloudShader() const { return getBool("PteNoCloudShader"); }
    bool defaultRollYaw() const { return getBool("DefaultRollYaw"); }
    // "FullScreenFE" is not an option of the table, so this is always false.
    bool fullScreenFE() const { return getBool("FullScreenFE"); }

    int soundFXVolume() const { return getInt("SoundFXVolume"); }
    int musicVolume() const { return getInt("MusicVolume"); }
    int fullScreenAA() const { return getInt("FullScreenAA"); }
    int flightDynamics() const { return getInt("FlightDynamics"); }
    int controller() const { return getInt("Controller"); }
    int throttle() const { return getInt("Throttle"); }
    int mouseInvertY() const { return getInt("MouseInvertY"); }
    int primaryHatMode() const { return getInt("PrimaryHatMode"); }
    int playerProfile() const { return getInt("PlayerProfile"); }
    int mpConnectSpeed() const { return getInt("MPConnectSpeed"); }
    int mpMultiPlayType() const { return getInt("MPMultiPlayType"); }
    int exitOption() const { return getInt("ExitOption"); }

    const char* resolution() const { return getString("Resolution"); }
    const char* textureFiltering() const { return getString("TextureFiltering"); }
    const char* lightingQuality() const { return getString("LightingQuality"); }
    const char* gamma() const { return getString("Gamma"); }
    const char* waterReflection() const { return getString("WaterReflection"); }
    const char* pteCloudQuality() const { return getString("PteCloudQuality"); }
    const char* terrainVisibility() const { return getString("TerrainVisibility"); }
    const char* mpName() const { return getString("MPName"); }
    const char* mpLastServerAddress() const { return getString("MPLastServerAddress"); }
    const char* mpAssetName() const { return getString("MPAssetName"); }
    // The ship computer's font.
    const char* zrfeFontName() const { return getString("ZRFEFontName"); }
    int zrfeFontSize() const { return getInt("ZRFEFontSize"); }
    int zrfeFontFlags() const { return getInt("ZRFEFontFlags"); }

    // Change the value only; callers save when they want it kept.
    void setMpLastServerAddress(const char* text) { setString("MPLastServerAddress", text); }
    void setMpLastServerName(const char* text) { setString("MPLastServerName", text); }
    void setMpMultiPlayType(int value) { setInt("MPMultiPlayType", value); }
    void setMpConnectSpeed(int value) { setInt("MPConnectSpeed", value); }
    void setMpName(const char* text) { setString("MPName", text); }
    void setMpAssetName(const char* text) { setString("MPAssetName", text); }
    void setExitOption(int value) { setInt("ExitOption", value); }
    // The player's identity keys of section "player" (gamer_store_profile
    // writes them); each changes the value only.
    void setName(const char* text) { setString("Name", text); }
    void setSex(const char* text) { setString("Sex", text); }
    void setAge(int value) { setInt("Age", value); }
    void setRace(const char* text) { setString("Race", text); }
    void setRank(const char* text) { setString("Rank", text); }
    void setStatus(const char* text) { setString("Status", text); }
    void setCaste(const char* text) { setString("Caste", text); }
    void setCareer(const char* text) { setString("Career", text); }
    void setSelfModel(const char* text) { setString("SelfModel", text); }
    void setAssetClass(const char* text) { setString("AssetClass", text); }
    void setAssetModel(const char* text) { setString("AssetModel", text); }
    void setAssetName(const char* text) { setString("AssetName", text); }
    void setPrimaryLaunchBase(const char* text) { setString("PrimaryLaunchBase", text); }
    void setPrimaryLaunchZone(const char* text) { setString("PrimaryLaunchZone", text); }
    void setPrimaryLaunchScene(const char* text) { setString("PrimaryLaunchScene", text); }
    void setAssignment(const char* text) { setString("Assignment", text); }
    void setScenarioFile(const char* text) { setString("ScenarioFile", text); }
    void setDockLocation(const char* text) { setString("DockLocation", text); }
    void setStartRegion(const char* text) { setString("StartRegion", text); }
    void setCurrentloc(const char* text) { setString("Currentloc", text); }
    void setSetnavpoint(const char* text) { setString("Setnavpoint", text); }
    void setSethsdnavpoint(const char* text) { setString("Sethsdnavpoint", text); }
    void setPlayerProfile(int value) { setInt("PlayerProfile", value); }

    // Called by start-up once the renderer exists: the first of
    // "player_img.tga", "player_img.bmp" and "player_img.png" that the
    // renderer's texture set holds, that loads and that is 128 by 128 pixels
    // becomes the player's portrait.
    void findPlayerImage();
    // The portrait's file name, or null (the crew portraits then use their
    // own commander images).
    const char* playerImage() const;
};

// The renderer's texture services the portrait search needs. The renderer
// sits on a higher floor and fills this table when it comes up; while it is
// null, or an entry is, no portrait is found.
struct config_texture_hooks {
    bool (*texture_set_holds)(const char* file_name);  // the renderer's texture resource set has the file
    int (*load_texture)(const char* file_name);        // default format, flags 8; a handle, negative on failure
    void (*texture_size)(int handle, int& width, int& height);
    void (*release_texture)(int handle);
};
extern const config_texture_hooks* config_textures;

// The one configuration of the program. It is empty (every getter gives
// false, 0 or null) until the static set-up step builds it.
extern CustomizedConfig config;
// The accepted portrait's file name; none until findPlayerImage finds one.
extern std::optional<std::string> player_image_name;

// The static set-up step "config" and its tear-down; the programs list
// `config_setup_step` right after the resource sets.
int config_static_build();
void config_static_tear_down();
extern const static_setup_step config_setup_step;

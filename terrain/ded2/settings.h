#pragma once
// The terrain's shader set and the render options that the graphics options
// and the scene switch at run time. One object, made on first use and kept
// until the program ends.
#include <cstdint>

class GfxShader;

class ded2Settings {
public:
    static ded2Settings* instance();
    // bumpPass = on, while the bump program exists.
    void setPassFlag(bool on);

    // Builds the ten programs once per run (the 2.0 or the 1.1 set by the
    // probed shader versions), declaring each one's vertex layout, and loads
    // "waterrefract.tga". Nothing on a renderer without shaders.
    void createShaders();
    // Chooses the program of a pass and loads its constants by name from the
    // device's transforms, the directional light and the sky colour; `f`
    // gives "vA" (5f, 2, 0.5, 1). An empty program still binds its layout,
    // so the pass draws through the fixed pipeline.
    void applyFadeShader(float f);        // near ground (the bump program while bumpPass)
    void applyCausticsShader(float f);    // near sea ground outside the reflection
    void applyFadeTerrainShader(float f); // the ground batches
    void applyMeshShader(float f);        // the far terrain

    // The shader fields stay empty until the ground draw builds the set.
    GfxShader* fadeTerrainShader = nullptr;
    GfxShader* fadeShader = nullptr;
    GfxShader* fadeUnlitShader = nullptr;
    GfxShader* fadeCausticsShader = nullptr;
    GfxShader* fadeReflectShader = nullptr;
    GfxShader* fadeBumpShader = nullptr;
    GfxShader* meshShader = nullptr;
    int32_t waterRefractTexture = 0;
    uint8_t bumpPass = 0;
    float cloudShade = 0.0f;   // 2.0 darkest, 1.0 darker, other values light
    float cloudScale = 1.0f;
    uint8_t shadersCreated = 0;
    uint8_t reflectionPass = 0;  // the water reflection is being drawn
    int32_t waterReflection = 1;  // 0..3
    int32_t cloudQuality = 1;     // 0..2
    GfxShader* currentShader = nullptr;
    GfxShader* glowShader = nullptr;
    GfxShader* waterShader = nullptr;
    GfxShader* fadePosShader = nullptr;

private:
    ded2Settings() = default;
};

void ded2SetCloudQuality(int32_t q);
void ded2SetCloudShade(float v);
// The cloud layer's height factor; the weather puts it back to 1 on a
// change of precipitation.
extern float ded2CloudHeight;
void ded2SetCloudHeight(float h);

// The option texts as the graphics start-up and the options screen map them
// (exact comparisons; a null text counts as any other).
int32_t ded2CloudQualityOption(const char* text);     // "LOW" 0, "MEDIUM" 1, else 2
int32_t ded2WaterReflectionOption(const char* text);  // "HIGH" 3, "MEDIUM" 2, "LOW" 1, else 0
// "TerrainVisibility": "MAX" 25, "HIGH" 24, "MEDIUM" 20, "LOW" 16, "MIN" 12;
// any other text leaves `viewCells` as it is.
void ded2SetTerrainVisibility(const char* text);
// Both options of the display settings into the terrain settings.
void ded2ApplyQualityOptions(const char* cloudQuality, const char* waterReflection);

#pragma once
// ShaderMgr: the one shader manager. It owns the program set that lit
// meshes, planets and the full-screen glow are drawn with (the 2.0 set or
// the 1.1 set, by what the device offers), the textures those programs
// sample besides the mesh's own, the glow render targets, the per-frame glow
// queues and the rendering options the techniques read.
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "render/shader/gfx_shader.h"

class zrMesh;
class zrModel;
class zrSkyBox;
class zrAnomalyFX;

// One element of a glow list, copied in by value.
struct GlowItem {
    zrMesh* mesh = nullptr;
    zrModel* model = nullptr;
    int32_t section = 0;
    zrMatrix matrix;
    int32_t frameA = -1, frameB = -1;
    float blend = -1.0f;
    float callbackValue = 0;
    void (*callback)(float callbackValue, zrMesh* mesh, zrMatrix matrix) = nullptr;
};

class ShaderMgr {
public:
    // The one manager, made with the defaults on the first call and never deleted.
    static ShaderMgr* instance();

    // Right after the renderer made its device: the set. The glow targets
    // and their depth surface wait for the first glow pass.
    void init();
    // Makes the glow targets and their depth surface on the first call after
    // init() (not between a device's release and restore); whether glowTarget exists.
    bool glowTargetsReady();
    // The normalisation cube map of the quality level, decoded and made on
    // the first call after a set-up (a file that does not decode is logged
    // then and gives 0 until the next set-up).
    gpu::surface_id normaliserCubeMap();
    // Builds the program set of the device and the two textures (the cube
    // map's file is only sought: see normaliserCubeMap), then the skinned set
    // and the particle programs. A missing cube map, cloud map or specular
    // map ends it there (logged).
    void setUp();
    // Releases what setUp built for the manager itself (not the glow
    // targets, the skinned set or the particle programs).
    void releaseShaders();
    void setQuality(int level);
    // Around a device reset; nothing before init.
    void releaseDeviceObjects();
    void restoreDeviceObjects();

    void setReflectionPass(bool on) { reflectionPass = on; }
    bool isReflectionPass() const { return reflectionPass; }
    void setEnvironmentMap(bool on) { environmentMap = on; }
    void setTextureFiltering(int mode) { textureFiltering = mode; }
    // The sampler states of one stage, set on the device directly.
    void applyTextureFiltering(int stage);
    void setSkyBox(zrSkyBox* box) { skyBox = box; }
    bool glowEnabled() const;
    bool useNewGlow() const { return quality != 0 && shaderModel == 2; }
    bool useSpecularAdd() const { return shaderModel == 0 && quality == 2; }
    void setRimColour(float r, float g, float b);

    // The techniques: each binds one program and loads its named constants
    // from the tops of the three matrix stacks and the directional light,
    // just before the caller draws with it.
    // The base set-up several techniques share: the view matrices, the
    // projection and world matrices, the light; then `apply`.
    void useDirectLight(GfxShader* shader);
    void useDefaultTechnique();
    void useGlowFadeTechnique();
    // The sky box's cube on stage 1 when there is a sky box.
    void useEnvironmentMapTechnique();
    void useDirectLightTechnique();
    // The planet technique (planets and materials whose base texture has TextureDB value 1).
    void useDirectLightColour();
    // The caller has put the specular map on stage 1.
    void useSpecularTechnique();
    void useSpecularEnvironmentTechnique();
    // The additive specular pass of the 1.1 set (blend ONE, ONE by the caller).
    void useSpecularAddTechnique(bool withMap);
    void endDirectLight();
    void endSpecularAdd();
    // The planet layers: the turning clouds, the additive rim glow and their ends.
    void usePlanetClouds();
    void usePlanetGlow();
    void endPlanetGlow();
    void endPlanet();

    // Empties the glow lists and the effects' beam list.
    void clearLists();
    void queueGlowHeatTrail(zrModel* model, const zrMatrix& matrix);
    // Nothing is queued for a section whose glow map has TextureDB flag 3.
    void queueGlowSectionCallback(zrMesh* mesh, int section, const zrMatrix& matrix,
                                  void (*callback)(float, zrMesh*, zrMatrix), float callbackValue);
    void queueGlowSection(zrMesh* mesh, int section, const zrMatrix& matrix);
    void queueOccluder(zrMesh* mesh, const zrMatrix& matrix);
    void queueModelOccluder(zrMesh* mesh, zrModel* model, const zrMatrix& matrix);
    void queueAnimatedOccluder(zrMesh* mesh, const zrMatrix& matrix, int frameA, int frameB, float blend);
    void queueGlow(zrAnomalyFX* effect);
    // The glow passes when the glow is on, then glowEffects emptied.
    void finishFrame();
    // The full-screen glow (render/shader/glow.cpp): the queued bright parts
    // into glowTarget behind the queued occluders, blurred into blurTarget
    // and added onto the frame. Nothing without pixel shaders or glowTarget.
    void drawGlow();
    void drawGlowHighQuality();

    std::vector<GlowItem> glowCallbackSections;
    std::vector<GlowItem> glowSections;
    std::vector<GlowItem> glowHeatTrails;
    std::vector<GlowItem> glowOccluders;
    std::vector<zrAnomalyFX*> glowEffects;
    int shaderModel = 0;
    GfxShader* posShader = nullptr;
    GfxShader* glowShader = nullptr;
    GfxShader* dlightShader = nullptr;
    GfxShader* dlightSpecShader = nullptr;
    GfxShader* envmapShader = nullptr;
    GfxShader* envmapSpecShader = nullptr;
    GfxShader* planetShader = nullptr;
    GfxShader* planetGlowShader = nullptr;
    GfxShader* planetGlowFadeShader = nullptr;
    GfxShader* glowShader2 = nullptr;
    GfxShader* specularAddShader = nullptr;
    GfxShader* specularAddSpecShader = nullptr;
    // Read it through normaliserCubeMap(): 0 until a technique first needs it.
    gpu::surface_id normaliserCube = 0;
    gpu::surface_id cloudMap = 0;
    gpu::surface_id envSpecMap = 0;
    gpu::surface_id glowTarget = 0;
    gpu::surface_id blurTarget = 0;
    gpu::surface_id glowDepth = 0;
    int32_t quality = 2;
    bool deviceObjectsReady = false;
    int32_t textureFiltering = 0;
    zrSkyBox* skyBox = nullptr;
    float rimColour[3] = {0, 0, 0};
    bool reflectionPass = false;
    bool environmentMap = true;
    static inline GfxShader* cloudShader = nullptr;
    // The millisecond clock the cloud layer turns by (the system's free-running one).
    static inline uint32_t (*cloudClock)() = &platform::time_ms;
    // The cloud layer's turn at a clock reading: the milliseconds modulo
    // 1,200,000 over 20,000, so the float keeps its precision however long
    // the machine runs and one turn still takes 20 seconds without a jump at
    // the wrap (1,200,000 ms is sixty whole turns).
    static float cloudTime(uint32_t ms);

    // The file of the normalisation cube map for a quality level.
    static const char* normaliserFile(int quality);

private:
    ShaderMgr() = default;
    // The device the manager's objects live on, or null when it is gone.
    gpu::device* device() const;
    // Drops everything made on a device that no longer exists.
    void forgetDevice();
    // The device of `gfx`, after dropping what an earlier device left; null without one.
    gpu::device* adoptDevice();
    void createGlowTargets(bool clearNew);
    // The steps both glow paths share; `highQuality` picks the path's differences.
    void glowSteps(bool highQuality);
    uint64_t deviceSerial = 0;
    // The set-up found the cube map's file and it has not been made yet.
    bool normaliserPending = false;
    // init() left the glow targets to the first glow pass, which has not run.
    bool glowTargetsDeferred = false;
};

// A texture of a program from a file of the primary set, else the
// supplemental one, as A8R8G8B8 with a full mip chain; 0 (nothing logged)
// when the file is in neither set or is no image.
gpu::surface_id shader_texture_from_sets(gpu::device& d, const char* file);

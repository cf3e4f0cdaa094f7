#pragma once
// The terrain's object and scene files: pteObjects.ini (object
// definitions: a model name with its id, class, type, size and ground
// extents) and pteScene.ini (scenes: placed objects with their offsets and
// rotations, and a pattern of ground textures painted around them).
//
// Names hold at most 31 characters and a scene 32 texture entries and 128
// objects (the placement key's 7 bits); longer input is cut and surplus
// entries are dropped, each with a log line.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int ded2MaxSceneItems = 128;
inline constexpr int ded2MaxSceneTextures = 32;

// One [object] block.
struct ded2ObjectDef {
    char name[32] = {};  // the model file names are made from it
    int32_t id = 1;
    uint8_t type = 0;
    uint8_t objectClass = 0;  // the "class" value
    int32_t size = 0;
    float extents[4] = {-40, -40, 40, 40};  // x1, z1, x2, z2: the ground rectangle around its origin
    ded2ObjectDef* next = nullptr;
};

// A ground texture painted at an offset from each object of a scene.
struct ded2SceneTexture {
    int8_t dx = 0, dz = 0;
    uint8_t layer = 0;  // the engine's texture layer slot
    uint8_t level = 0;  // the painted cells are levelled
};

// One "object" line of a scene.
struct ded2SceneItem {
    float x = 0, y = 0, z = 0;  // offset from the site; y is added to the ground height
    float rotation[3] = {};
    int32_t groundLayer = 0;  // texture layer painted under the object; 0 none
    int32_t raiseToSea = 0;   // ground below sea level under it is raised to 0
    int32_t index = 0;        // position in the scene's item list
    int32_t placement = 0;    // the placement record last made for it
    ded2ObjectDef* def = nullptr;
    ded2SceneItem* next = nullptr;
};

// One [scene] block.
struct ded2Scene {
    int32_t id = 0;
    int32_t useCount = 0;  // planet sites that use the scene
    int32_t flags = 0;     // 1: its objects may stand below sea level and raise no ground
    char name[32] = {};
    char displayName[32] = {};
    float start[6] = {};  // the last three are added to every object's rotation
    // The rectangle around a site that the scene covers, in world units.
    double x1 = -100, z1 = -100, x2 = 100, z2 = 100;
    ded2SceneTexture textures[ded2MaxSceneTextures] = {};
    int32_t textureCount = 0;
    ded2SceneItem* lastItem = nullptr;
    ded2SceneItem* items = nullptr;
    ded2Scene* next = nullptr;

    ded2Scene() = default;
    ded2Scene(const ded2Scene&) = delete;
    ded2Scene& operator=(const ded2Scene&) = delete;
    ~ded2Scene() { freeItems(); }

    // Appends an item (its definition found by name) and returns its index;
    // -1 when the scene holds its 128 items already.
    int32_t addItem(const char* defName, float x, float y, float z, float r1, float r2, float r3,
                    int32_t raiseToSea, int32_t groundLayer);
    void freeItems();
};

extern ded2ObjectDef* ded2ObjectDefs;  // head, in file order
extern ded2ObjectDef* ded2LastObjectDef;
extern ded2Scene* ded2Scenes;  // head, in file order
extern ded2Scene* ded2LastScene;

// Read the two files from the terrain resource set; a missing one shows
// "Cannot find file NAME" ("DED2 Error") and ends the program through the
// orderly shutdown with exit code 1.
void ded2ReadObjects();
void ded2ReadScenes();
// The same from resource set `set`: the box's text when the file is
// missing (nothing read then), else empty. Never end the program.
std::string ded2LoadObjects(int set);
std::string ded2LoadScenes(int set);
// Read a file's contents, freeing the previous list first.
void ded2ParseObjects(std::string_view text);
void ded2ParseScenes(std::string_view text);

// The first definition of that exact name, else the first of the list
// (null for an empty list).
ded2ObjectDef* ded2FindObjectDef(const char* name);
// The scene of that exact name, or null.
ded2Scene* ded2FindScene(const char* name);
// Appends a scene with its creation defaults; it becomes the tail.
ded2Scene* ded2AddScene(const char* name);
// 1 + the largest id of the list (1 when every id is 0 or below).
int32_t ded2NextSceneId();
int32_t ded2SceneObjectCount(const ded2Scene* scene);
// Item n (from 0), or null outside 0 .. count - 1.
ded2SceneItem* ded2SceneObject(const ded2Scene* scene, int32_t n);
void ded2FreeObjectDefs();
void ded2FreeScenes();

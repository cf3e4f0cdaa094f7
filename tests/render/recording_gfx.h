#pragma once
// A console device that keeps what meshes and models ask of a renderer:
// textures by name with their reference counts, and vertex and index buffers
// whose locks hand out real memory, so a test can read back what was uploaded.
#include <map>
#include <string>
#include <vector>

#include "render/gfx_con.h"

class RecordingGfx : public GfxCon {
public:
    struct Buffer {
        int count = 0;
        int format = 0;
        int usage = 0;
        std::vector<uint8_t> bytes;
        bool released = false;
    };

    // A name loaded twice gives the same handle and one more reference.
    int loadTexture(const char* file, int, unsigned, int, int) override {
        loads.push_back(file);
        auto it = handles.find(file);
        if (it == handles.end()) it = handles.emplace(file, static_cast<int>(handles.size())).first;
        ++refs[it->second];
        return it->second;
    }
    void addTextureRef(int handle) override { ++refs[handle]; }
    void releaseTexture(int handle) override { --refs[handle]; }

    int createVertexBuffer(int count, int format, int usage) override {
        vertexBuffers.push_back({count, format, usage, std::vector<uint8_t>(size_t(count) * gfx_vertex_size(format))});
        return static_cast<int>(vertexBuffers.size()) - 1;
    }
    int releaseVertexBuffer(int handle) override {
        vertexBuffers.at(handle).released = true;
        return 0;
    }
    void* lockVertexBuffer(int handle, int, int, int) override { return vertexBuffers.at(handle).bytes.data(); }
    int createIndexBuffer(int count) override {
        indexBuffers.push_back({count, 0, 0, std::vector<uint8_t>(size_t(count) * 2)});
        return static_cast<int>(indexBuffers.size()) - 1;
    }
    int releaseIndexBuffer(int handle) override {
        indexBuffers.at(handle).released = true;
        return 0;
    }
    uint16_t* lockIndexBuffer(int handle, int, int) override {
        return reinterpret_cast<uint16_t*>(indexBuffers.at(handle).bytes.data());
    }

    // Texture handles whose references are not back at 0.
    int liveTextures() const {
        int n = 0;
        for (const auto& [handle, count] : refs) n += count != 0;
        return n;
    }

    std::vector<std::string> loads;
    std::map<std::string, int> handles;
    std::map<int, int> refs;
    std::vector<Buffer> vertexBuffers;
    std::vector<Buffer> indexBuffers;
};

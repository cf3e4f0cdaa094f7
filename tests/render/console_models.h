#pragma once
// A test on the console device that leaves no mesh-cache entry and no model
// node behind: both counts must be back where they were at the end.
#include <gtest/gtest.h>

#include "render/gfx_con.h"
#include "render/mesh/mesh.h"
#include "render/model/model.h"

class ConsoleModels : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = gfx;
        gfx = &console;
        cacheBefore = mesh_cache_size();
        nodesBefore = zrModel::liveNodes();
    }
    void TearDown() override {
        EXPECT_EQ(mesh_cache_size(), cacheBefore);
        EXPECT_EQ(zrModel::liveNodes(), nodesBefore);
        gfx = saved_;
    }
    GfxCon console;
    size_t cacheBefore = 0;
    size_t nodesBefore = 0;

private:
    Gfx* saved_ = nullptr;
};

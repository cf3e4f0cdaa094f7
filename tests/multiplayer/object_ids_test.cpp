// Network ids of new objects: handed out in turn over the local range, which
// starts again after its last id, each logged.
#include "multiplayer/object_ids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/core.h"
#include "dynamics/dynamics.h"

namespace {

TEST(ObjectIds, InTurnWrappingAndLogged) {
    mp_ids_reset();
    std::FILE* saved = program_log;
    program_log = std::tmpfile();
    dynamic object;
    EXPECT_EQ(mp_assign_id(&object), mp_local_id_first);
    EXPECT_EQ(mp_assign_id(&object), mp_local_id_first + 1);
    std::rewind(program_log);
    char text[64] = {};
    EXPECT_GT(std::fread(text, 1, sizeof text - 1, program_log), 0u);
    EXPECT_EQ(std::string(text), "mp_id 1 assigned to mp_id 2 assigned to ");
    std::fclose(program_log);
    program_log = saved;
    for (int id = mp_local_id_first + 2; id <= mp_local_id_last; ++id) mp_assign_id(&object);
    EXPECT_EQ(mp_assign_id(&object), mp_local_id_first);
    mp_ids_reset();
}

}  // namespace

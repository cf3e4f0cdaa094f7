// One user event dispatched over 16, 256 and 1,024 scripted objects of a
// loaded region: every script holds an always-active block with a start
// handler, a seen handler and the user handler that sets a flag word, so
// the dispatch walks each object's handler list and runs one handler. The
// reference is the same number of handler bodies run straight from a list
// of known handler offsets (no walk, no event matching), in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "world/world.h"

namespace {

struct scripted_world {
    std::vector<dynamic*> objects;
    std::vector<long> user_handlers;

    explicit scripted_world(int count) {
        std::vector<connect_region_desc> list(2);
        list[0].names = {"Sol", "", "", "", ""};
        list[1].names = {"nulspace", "", "", "", ""};
        connect_read(*connect_file_bytes(list), "connect.dat");
        loaded_regions_append(&regions[0]);
        script_strings = {""};
        script_builder b;
        b.block(0).handler(script_code::on_start).action("nop");
        b.handler(script_code::on_seen, {4096}).action("nop");
        b.handler(script_code::on_user_event, {7}).action("flag1", {1, 4096});
        std::vector<uint8_t> script = *b.finish();
        script.push_back(script_code::end);
        const long block = script_find_objective_block(script);
        for (int i = 0; i < count; ++i) {
            auto* d = new dynamic;
            d->flags = object_placed | object_is_dynamic;
            d->life = life_active;
            d->script_id_main = int16_t(2048 + i % 2048);
            d->script = block_alloc(script.size(), "Bench", __LINE__);
            std::memcpy(block_bytes(d->script).data(), script.data(), script.size());
            d->handler_start = uint32_t(block + 1);
            regions[0].add_dynamic(d, nullptr);
            objects.push_back(d);
            long p = script_first_handler(d);
            while (p >= 0 && block_bytes(d->script)[size_t(p)] != script_code::on_user_event)
                p = script_next_handler(d, size_t(p));
            user_handlers.push_back(p);
        }
    }
    ~scripted_world() {
        region_unload_all();
        connect_free();
        script_strings_free();
        object_handles_reset();
    }
};

void BM_UserEventDispatch(benchmark::State& state) {
    scripted_world w(int(state.range(0)));
    for (auto _ : state) {
        script_user_event(7);
        script_calls = {};
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UserEventDispatch)->Arg(16)->Arg(256)->Arg(1024);

void BM_HandlerBodiesOnlyReference(benchmark::State& state) {
    scripted_world w(int(state.range(0)));
    for (auto _ : state)
        for (size_t i = 0; i < w.objects.size(); ++i) script_run(w.objects[i], size_t(w.user_handlers[i]));
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HandlerBodiesOnlyReference)->Arg(16)->Arg(256)->Arg(1024);

}  // namespace

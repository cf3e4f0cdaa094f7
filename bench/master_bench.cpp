// The master server's registry with 1,000 registered servers: list requests
// answered a second, without a filter (the first 100 servers) and with the
// browser's filter for open servers (every description read); the
// reference is encoding the same 100-entry reply alone. Heartbeats of
// registered servers a second beside them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

// Registers 1,000 servers before any timing starts and keeps their encoded heartbeats. Entry i
// always belongs to the server at address 0x0A000000 + i, so a benchmark can replay it as that
// same server.
struct master_fixture {
    platform::ms_master master;
    std::vector<std::string> heartbeats;
    master_fixture() {
        platform::ms_master::limits limits;
        limits.servers_per_address = 1000;
        // The timed loops send datagrams without pause, the list requests all from one address, so
        // this limit is set above a billion.
        limits.datagrams_per_second = 1 << 30;
        master = platform::ms_master(limits);
        std::vector<std::string> replies, log;
        for (int i = 0; i < 1000; ++i) {
            // Odd servers carry password and private as 1 and even ones as 0, which gives 500 of
            // each kind, alternating.
            const std::vector<platform::ms_pair> description = {
                {"hostname", "Server " + std::to_string(i)}, {"game", "ZUDI"}, {"map", "MP0001"},
                {"password", i % 2 ? "1" : "0"}, {"clients", "3"}, {"maxclients", "32"},
                {"rule.dedicated", "1"}, {"rule.fleet", "0"}, {"rule.private", i % 2 ? "1" : "0"}};
            // Only the first encoded datagram is kept, so a description must stay small enough to
            // fit in one.
            heartbeats.push_back(platform::ms_encode(platform::ms_heartbeat, description).front());
            const std::string& d = heartbeats.back();
            master.handle(0x0A000000u + uint32_t(i), 2302, reinterpret_cast<const uint8_t*>(d.data()), d.size(), 0,
                          replies, log);
        }
    }
};

void master_lists(benchmark::State& state, const std::string& filter) {
    master_fixture f;
    const std::string request =
        platform::ms_encode(platform::ms_list_request, {{"count", "100"}, {"filter", filter}}).front();
    std::vector<std::string> replies, log;
    for (auto _ : state) {
        // Emptied each round, so that replies do not pile up across iterations.
        replies.clear();
        f.master.handle(0x7F000001, 5000, reinterpret_cast<const uint8_t*>(request.data()), request.size(), 1,
                        replies, log);
        benchmark::DoNotOptimize(replies.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_MasterListRequest(benchmark::State& state) { master_lists(state, ""); }
BENCHMARK(BM_MasterListRequest);

void BM_MasterListRequestFiltered(benchmark::State& state) { master_lists(state, "rule.password = 0"); }
BENCHMARK(BM_MasterListRequestFiltered);

void BM_ReferenceEncodeReply(benchmark::State& state) {
    std::vector<platform::ms_pair> list;
    for (int i = 0; i < 100; ++i) list.push_back({"server", "10.0.0." + std::to_string(i) + ":2302"});
    list.push_back({"end", "1"});
    for (auto _ : state) {
        auto out = platform::ms_encode(platform::ms_list_reply, list);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_ReferenceEncodeReply);

void BM_MasterHeartbeat(benchmark::State& state) {
    master_fixture f;
    std::vector<std::string> replies, log;
    size_t i = 0;
    for (auto _ : state) {
        const std::string& d = f.heartbeats[i];
        // Address and heartbeat use the same i, so this repeats a known registration instead of
        // adding a server.
        f.master.handle(0x0A000000u + uint32_t(i), 2302, reinterpret_cast<const uint8_t*>(d.data()), d.size(), 1,
                        replies, log);
        // Wraps from 999 to 0.
        i = (i + 1) % f.heartbeats.size();
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_MasterHeartbeat);

}  // namespace

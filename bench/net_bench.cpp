// The session layer's costs on the paths the game takes.
// - Session packets a second over loopback: clients' session channels send
//   reliable 64-byte game messages to a server's channel, which takes them
//   all; with 1 and 32 clients. The reference is bare ENet moving the same
//   packets between the same number of hosts, in the same run (goal: the
//   session layer keeps 0.8 of it or more).
// - `take` of 1,000 queued messages (the kit is drained only when the queue
//   holds no match); the reference pops the same messages off a deque.
// - `mp_clear_id` on a full id table (it scans all 16,384 entries); the
//   reference is std::find of one handle over the same table.
// - Decoding and checking one received image of every message type, beside
//   copying the same bytes with memcpy; and `Dispatch` of a chat line on the
//   server. The goal is far above the 8,500 messages a second that 32
//   clients watching 200 objects bring, on one core.
// - The dedicated server's network step with 0, 8, 16 and 32 logged-on
//   peers over loopback (the world clock advancing 100 ms a step, so each
//   client gets its time message every 11th step), beside the 100 ms world
//   tick it must fit into (the counter `tick_us`).
// - The same step with 32 peers watching one region of 200, 1,000 and 4,000
//   objects the server masters, each sending its motion on its own cadence:
//   the step's cost beside the 100 ms tick (goal under 20 ms at 200), and the
//   bytes a second each peer receives by ENet's counters (`peer_Bps`) beside
//   the byte rate of every connection-speed class (goal under 32,000 at 200).
//   Again in combat: every object's status changes and its turret fires at
//   its neighbour once a second (same goals).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "gamedata/gamedata.h"
#include "multiplayer/multiplayer.h"
#include "platform/platform.h"
#include "world/world.h"

namespace {

constexpr int packets_per_round = 2000;
constexpr int payload_bytes = 64;

struct session_loopback {
    std::unique_ptr<SessionChannel> server;
    std::vector<std::unique_ptr<SessionChannel>> clients;

    bool open(int count) {
        server = std::make_unique<SessionChannel>();
        auto kit = std::make_unique<platform::net_session>();
        kit->set_listen_address("127.0.0.1");
        kit->set_listen_port(0);
        if (!kit->create("Ravelin_1")) return false;
        kit->set_flood_budget(INT32_MAX, SIZE_MAX);  // measure the layer, not the flood guard
        const uint16_t port = kit->listen_port();
        server->setSession(std::move(kit));
        for (int i = 0; i < count; ++i) {
            auto client = std::make_unique<platform::net_session>();
            if (!client->join("127.0.0.1:" + std::to_string(port))) return false;
            clients.push_back(std::make_unique<SessionChannel>());
            clients.back()->setSession(std::move(client));
        }
        const double end = platform::seconds_now() + 5;
        for (;;) {
            server->receiveAll();
            bool all = true;
            for (auto& c : clients) {
                c->receiveAll();
                all = all && c->getSession()->connected();
            }
            if (all) return true;
            if (platform::seconds_now() > end) return false;
        }
    }
    bool round() {
        const char payload[payload_bytes] = {};
        const size_t n = clients.size();
        for (int i = 0; i < packets_per_round; ++i)
            clients[size_t(i) % n]->send(0, session_channel_game, payload, payload_bytes, session_send_reliable);
        int taken = 0;
        const double end = platform::seconds_now() + 10;
        while (taken < packets_per_round) {
            for (auto& c : clients) c->receiveAll();
            while (server->take(-1, session_channel_game)) ++taken;
            if (platform::seconds_now() > end) return false;
        }
        return true;
    }
};

void BM_SessionPackets(benchmark::State& state) {
    session_loopback loop;
    if (!loop.open(int(state.range(0)))) {
        state.SkipWithError("no loopback session");
        return;
    }
    for (auto _ : state)
        if (!loop.round()) {
            state.SkipWithError("packets lost");
            break;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * packets_per_round);
}
BENCHMARK(BM_SessionPackets)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_BareEnetPackets(benchmark::State& state) {
    platform::net_bare_loopback loop;
    if (!loop.open(int(state.range(0)))) {
        state.SkipWithError("no loopback hosts");
        return;
    }
    for (auto _ : state)
        if (!loop.send_and_receive(packets_per_round, payload_bytes + session_header_size)) {
            state.SkipWithError("packets lost");
            break;
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * packets_per_round);
}
BENCHMARK(BM_BareEnetPackets)->Arg(1)->Arg(32)->Unit(benchmark::kMillisecond);

constexpr int queued = 1000;

void BM_TakeOf1000Queued(benchmark::State& state) {
    SessionChannel channel;
    auto kit = std::make_unique<platform::net_session>();
    kit->set_listen_address("127.0.0.1");
    kit->set_listen_port(0);
    if (!kit->create("Ravelin_1")) {
        state.SkipWithError("no session");
        return;
    }
    channel.setSession(std::move(kit));
    const char payload[payload_bytes] = {};
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < queued; ++i) channel.send(0, session_channel_game, payload, payload_bytes, 0);
        state.ResumeTiming();
        int taken = 0;
        while (channel.take(-1, -1)) ++taken;
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * queued);
}
BENCHMARK(BM_TakeOf1000Queued);

void BM_DequePopOf1000(benchmark::State& state) {
    std::deque<std::unique_ptr<SessionChannel::Message>> queue;
    const char payload[payload_bytes] = {};
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < queued; ++i)
            queue.push_back(std::make_unique<SessionChannel::Message>(0, session_channel_game, payload, payload_bytes));
        state.ResumeTiming();
        int taken = 0;
        while (!queue.empty()) {
            std::unique_ptr<SessionChannel::Message> m = std::move(queue.front());
            queue.pop_front();
            ++taken;
        }
        benchmark::DoNotOptimize(taken);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * queued);
}
BENCHMARK(BM_DequePopOf1000);

// A full id table: every entry names one of 256 objects; the object cleared
// holds one id of its own.
struct full_table {
    std::vector<std::unique_ptr<dynamic>> others;
    std::unique_ptr<dynamic> cleared = std::make_unique<dynamic>();
    full_table() {
        mp_ids_reset();
        for (int i = 0; i < 256; ++i) {
            others.push_back(std::make_unique<dynamic>());
            others.back()->flags = object_is_dynamic;
        }
        for (int id = 0; id < mp_id_count; ++id) mp_objects[id] = head_handle(others[size_t(id) % 256].get());
        cleared->flags = object_is_dynamic;
    }
    ~full_table() {
        mp_ids_reset();
        mp_clients_reset();
        object_handles_reset();
    }
};

void BM_ClearIdOnAFullTable(benchmark::State& state) {
    full_table t;
    for (auto _ : state) {
        t.cleared->mp_id = 5000;
        mp_objects[5000] = head_handle(t.cleared.get());
        mp_clear_id(t.cleared.get());
    }
}
BENCHMARK(BM_ClearIdOnAFullTable);

void BM_FindOverAFullTable(benchmark::State& state) {
    full_table t;
    const platform::handle32 wanted = head_handle(t.cleared.get());
    for (auto _ : state) {
        const auto* found = std::find(std::begin(mp_objects), std::end(mp_objects), wanted);
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_FindOverAFullTable);

// One valid image of every type (zeros pass every check with one class,
// one object definition and a few regions).
struct message_images {
    std::vector<std::vector<uint8_t>> images;
    int16_t saved_regions = region_count;
    message_images() {
        region_count = 4;
        object_class_list.resize(1);
        objdef_table.resize(1);
        for (const mp_type_info& t : mp_message_types()) {
            std::vector<uint8_t> image(size_t(t.wire_bytes), 0);
            std::memcpy(image.data(), &t.type, sizeof t.type);
            images.push_back(std::move(image));
        }
    }
    ~message_images() {
        region_count = saved_regions;
        object_class_list.clear();
        objdef_table.clear();
    }
};

void BM_DecodeEveryType(benchmark::State& state) {
    message_images m;
    mp_decoded out;
    for (auto _ : state)
        for (const std::vector<uint8_t>& image : m.images) {
            benchmark::DoNotOptimize(mp_decode(image.data(), int(image.size()), out));
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(m.images.size()));
}
BENCHMARK(BM_DecodeEveryType);

void BM_MemcpyEveryType(benchmark::State& state) {
    message_images m;
    mp_decoded out;
    for (auto _ : state)
        for (const std::vector<uint8_t>& image : m.images) {
            std::memcpy(out.storage, image.data(), image.size());
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(m.images.size()));
}
BENCHMARK(BM_MemcpyEveryType);

void BM_DispatchChatOnTheServer(benchmark::State& state) {
    mp_clients_reset();
    multiplayer_program = true;
    dedicated_server = 1;
    network_client = 0;
    mp_client& from = mp_clients[1];
    from.session_id = 1;
    from.player_no = 1;
    mpm_send_chat line;
    mp_set_text(line.text, "all hands to the hangar deck");
    line.mask = 0;  // shown on the server, sent to nobody
    const SessionChannel::Message message(1, session_channel_game, line.wire_data(), line.wire_length());
    for (auto _ : state) benchmark::DoNotOptimize(Dispatch(message, from));
    state.SetItemsProcessed(int64_t(state.iterations()));
    mp_clients_reset();
}
BENCHMARK(BM_DispatchChatOnTheServer);

// Empties every peer's queue of what the server sent.
void net_bench_drain(session_loopback& net) {
    for (auto& c : net.clients) {
        c->receiveAll();
        while (c->take(-1, -1)) {
        }
    }
}

// A dedicated server in this process with `peers` loopback peers admitted
// and logged on without a password; false (with the benchmark's error) when
// they did not connect.
bool net_bench_server(benchmark::State& state, session_loopback& net, int peers) {
    mp_clients_reset();
    mp_ids_reset();
    mp_network_reset();
    session_channel_reset();
    multiplayer_program = true;
    dedicated_server = 1;
    network_client = 0;
    tick_clock_ms = 0;
    mp_host_hooks = {};
    mp_host_hooks.ms_to_next_tick = [] { return 0; };
    if (!net.open(peers)) {
        state.SkipWithError("loopback sessions did not connect");
        return false;
    }
    session_channel = std::move(net.server);
    mp_client& server = mp_clients[0];
    server.is_server = 1;
    server.session_id = 0;
    server.player_no = 0;
    server.set_id_range(0);
    const double end = platform::seconds_now() + 10;
    while (mp_client_count < peers && platform::seconds_now() < end) {
        mp_process_messages(100);
        for (auto& c : net.clients) c->receiveAll();
    }
    for (auto& c : net.clients) {
        const mpm_logon_ok own = mp_logon_message(1, 2, "Bench", "Ark", "fig", 0, c->getSession()->own_id(), 0, 0);
        c->send(0, session_channel_game, own.wire_data(), own.wire_length(), 17);
    }
    for (int i = 0; i < 50; ++i) {
        mp_process_messages(100);
        net_bench_drain(net);
    }
    return true;
}

void net_bench_server_close() {
    session_channel_reset();
    mp_clients_reset();
    mp_ids_reset();
    mp_network_reset();
    mp_host_hooks = {};
}

void BM_ServerStep(benchmark::State& state) {
    const int peers = int(state.range(0));
    session_loopback net;
    if (!net_bench_server(state, net, peers)) return;
    for (auto _ : state) {
        tick_clock_ms += 100;
        mp_process_messages(100);
        state.PauseTiming();
        net_bench_drain(net);
        state.ResumeTiming();
    }
    state.counters["tick_us"] = 100000;  // the world tick the step must fit into
    state.counters["logged_on"] = double(mp_client_count);
    net_bench_server_close();
}
BENCHMARK(BM_ServerStep)->Arg(0)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// A world of one watched region and a class of craft that report their
// motion, made in code.
bool net_bench_world() {
    std::vector<connect_region_desc> list(2);
    list[0].names = {"Watched", "", "", "", ""};
    list[1].names = {"NulSpace", "", "", "", ""};
    auto bytes = connect_file_bytes(list);
    if (!bytes || !connect_read(*bytes, "connect.dat").empty()) return false;
    objdef_table.assign(2, objdef{});
    objdef_table[1].class_type = 22;
    objdef_table[1].class_flags = 0x20;
    for (objdef& d : objdef_table) d.turret_count = d.mount_count = d.tube_count = d.bay_count = d.pod_count = -1;
    object_class_list.assign(2, {"", "", 0});
    objdef_count = 2;
    std::vector<class_desc> classes = {{"CRAFT", 1201, 1}};
    auto class_bytes = class_file_bytes(classes);
    return class_bytes && class_read(*class_bytes, "objclass.dat").empty();
}

void net_bench_world_free() {
    region& r = regions[0];
    while (dynamic* d = dynamic_resolve(r.objects)) {
        r.remove_dynamic(d, true);
        d->release(false);
        delete d;
    }
    class_free_all();
    objdef_table.clear();
    object_class_list.clear();
    objdef_count = 0;
    connect_free();
}

// The watched region's step; `combat` makes every object change its status
// (one subsystem byte) and fire its turret at its neighbour once a second.
void net_bench_watched_region(benchmark::State& state, bool combat) {
    constexpr int peers = 32;
    const int objects = int(state.range(0));
    if (!net_bench_world()) {
        state.SkipWithError("the world tables could not be made");
        return;
    }
    session_loopback net;
    if (!net_bench_server(state, net, peers)) {
        net_bench_world_free();
        return;
    }
    for (int slot = 1; slot <= peers; ++slot) mp_clients[slot].observed_region = 0;
    for (int i = 0; i < objects; ++i) {
        auto* d = new dynamic;
        d->init(&regions[0], 1, nullptr, false, false);
        regions[0].add_dynamic(d, nullptr);
        d->life = life_active;
        d->mp_id = mp_assign_id(d);
        d->position = {double(i) * 100.0, 0, 0};
        if (combat) block_free(d->turrets);
        if (combat) d->turrets = block_alloc(sizeof(turret_entry), "net_bench", __LINE__);
    }
    if (combat) objdef_table[1].turret_count = 1;
    uint64_t received = 0;
    for (auto& c : net.clients) received -= c->getSession()->host_stats().received_bytes;
    int64_t steps = 0;
    for (auto _ : state) {
        tick_clock_ms += 100;
        if (combat) {
            state.PauseTiming();
            dynamic* previous = nullptr;
            for (dynamic* d = dynamic_resolve(regions[0].objects); d; d = dynamic_resolve(d->next)) {
                const bool due = steps % 10 == d->mp_id % 10;
                if (due) d->health_weapons = uint8_t(d->health_weapons + 1);
                if (turret_entry* t = mp_turrets(*d).data(); t && previous && due) {
                    t->target = head_handle(previous);
                    t->byte_156 = 1;
                }
                previous = d;
            }
            state.ResumeTiming();
        }
        mp_process_messages(100);
        state.PauseTiming();
        net_bench_drain(net);
        ++steps;
        state.ResumeTiming();
    }
    net_bench_drain(net);
    for (auto& c : net.clients) received += c->getSession()->host_stats().received_bytes;
    const double seconds = double(steps) * 0.1;
    state.counters["tick_us"] = 100000;
    state.counters["peer_Bps"] = seconds > 0 ? double(received) / peers / seconds : 0;
    for (int speed = 1; speed <= 6; ++speed)
        state.counters[std::string("class_") + mp_speed_class_name(speed)] = mp_speed_class_rate(speed);
    net_bench_server_close();
    net_bench_world_free();
}
void BM_ServerStepWatchedRegion(benchmark::State& state) { net_bench_watched_region(state, false); }
BENCHMARK(BM_ServerStepWatchedRegion)->Arg(200)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->MinTime(3);
void BM_ServerStepWatchedRegionInCombat(benchmark::State& state) { net_bench_watched_region(state, true); }
BENCHMARK(BM_ServerStepWatchedRegionInCombat)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace

// Routes between regions: a search from the first region to the last over
// connect.dat files of chains and square grids of 8 to 64 regions (each
// region one jump point to each neighbour), read from disk; cold (the cache
// emptied before each search) and cached (the route found again in the
// cache). The reference from the same run: a breadth-first search over the
// same links held in plain adjacency vectors (the least any route search
// does). A chain longer than the search's 31 hops finds nothing: that search
// is the chain's whole walk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"
#include "world/world.h"

namespace fs = std::filesystem;

namespace {

enum class shape { chain, grid };

// The regions' neighbours: a chain links i with i - 1 and i + 1; a grid of
// side s links each cell with the cells right, below, left and above it.
std::vector<std::vector<int>> neighbours(shape kind, int count) {
    std::vector<std::vector<int>> out(static_cast<size_t>(count));
    if (kind == shape::chain) {
        for (int i = 0; i < count; ++i) {
            if (i + 1 < count) out[size_t(i)].push_back(i + 1);
            if (i > 0) out[size_t(i)].push_back(i - 1);
        }
        return out;
    }
    const int side = int(std::lround(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
        const int x = i % side, y = i / side;
        if (x + 1 < side) out[size_t(i)].push_back(i + 1);
        if (y + 1 < side) out[size_t(i)].push_back(i + side);
        if (x > 0) out[size_t(i)].push_back(i - 1);
        if (y > 0) out[size_t(i)].push_back(i - side);
    }
    return out;
}

// connect.dat of those regions (and the null-space region the tables end
// with) written to a temporary file and read back from it.
bool load_connect(const std::vector<std::vector<int>>& links) {
    std::vector<connect_region_desc> list(links.size() + 1);
    for (size_t i = 0; i < links.size(); ++i) {
        list[i].names = {"R" + std::to_string(i), "", "", "", ""};
        list[i].location_base = int16_t(100 + 10 * i);
        for (int next : links[i]) {
            connect_location_desc l;
            l.id = int16_t(list[i].location_base + int16_t(list[i].locations.size()));
            l.kind = 4;
            l.name = "gate";
            l.links = {int16_t(next)};
            list[i].locations.push_back(l);
        }
    }
    list.back().names = {"nulspace", "", "", "", ""};
    const auto bytes = connect_file_bytes(list);
    if (!bytes) return false;
    const fs::path file = fs::temp_directory_path() / ("qvbench-connect-" + std::to_string(std::random_device{}()));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes->data()), std::streamsize(bytes->size()));
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::error_code ignored;
    fs::remove(file, ignored);
    return connect_read(image, file.string().c_str()).empty();
}

// Hops from `from` to `to` by breadth-first search, -1 when unreachable.
int bfs_hops(const std::vector<std::vector<int>>& links, int from, int to, std::vector<int>& depth,
             std::deque<int>& queue) {
    depth.assign(links.size(), -1);
    queue.clear();
    depth[size_t(from)] = 0;
    queue.push_back(from);
    while (!queue.empty()) {
        const int at = queue.front();
        queue.pop_front();
        if (at == to) return depth[size_t(at)];
        for (int next : links[size_t(at)])
            if (depth[size_t(next)] < 0) {
                depth[size_t(next)] = depth[size_t(at)] + 1;
                queue.push_back(next);
            }
    }
    return -1;
}

double bfs_seconds(const std::vector<std::vector<int>>& links) {
    std::vector<int> depth;
    std::deque<int> queue;
    constexpr int rounds = 2000;
    int sink = 0;
    const double start = platform::seconds_now();
    for (int i = 0; i < rounds; ++i) sink += bfs_hops(links, 0, int(links.size()) - 1, depth, queue);
    benchmark::DoNotOptimize(sink);
    return (platform::seconds_now() - start) / rounds;
}

void search(benchmark::State& state, shape kind, bool cached) {
    const int count = int(state.range(0));
    const std::vector<std::vector<int>> links = neighbours(kind, count);
    if (!load_connect(links)) return state.SkipWithError("connect.dat did not read back");
    const double reference = bfs_seconds(links);
    int hops = 0;
    double start = 0;
    if (cached) {
        region_route* kept = route_between(0, count - 1);  // the cache's entry
        hops = route_length;
        start = platform::seconds_now();
        for (auto _ : state) {
            region_route* again = route_find(0, count - 1, "", route_search_limit + 1);
            route_release(again);
        }
        route_release(kept);
    } else {
        start = platform::seconds_now();
        for (auto _ : state) {
            region_route* found = route_between(0, count - 1);
            hops = route_length;
            route_release(found);
        }
    }
    const double seconds = (platform::seconds_now() - start) / double(state.iterations() ? state.iterations() : 1);
    route_cache_free();
    connect_free();
    state.counters["hops"] = hops;
    state.counters["bfs_us"] = reference * 1e6;
    state.counters["ratio_to_bfs"] = reference > 0 ? seconds / reference : 0;
}

// The earlier form as the reference: the iterative deepening itself
// (`route_search_depth` from 1 hop up), cold.
void BM_ReferenceDeepeningGridCold(benchmark::State& state) {
    const int count = int(state.range(0));
    if (!load_connect(neighbours(shape::grid, count))) return state.SkipWithError("connect.dat did not read back");
    for (auto _ : state) {
        route_clear_marks();
        region_route route;
        for (int depth = 1; depth <= route_search_limit; ++depth)
            if (route_search_depth(route, 0, depth, 0, count - 1)) break;
        benchmark::DoNotOptimize(route.hops);
    }
    connect_free();
}
BENCHMARK(BM_ReferenceDeepeningGridCold)->Arg(9)->Arg(16)->Arg(36);

// A region no jump point leads to, beside a grid of 64 to 1,024: the search
// answers "no route" after one count of the chart.
void BM_RouteGridUnreachable(benchmark::State& state) {
    const int count = int(state.range(0));
    std::vector<std::vector<int>> links = neighbours(shape::grid, count);
    links.emplace_back();  // the lone region
    if (!load_connect(links)) return state.SkipWithError("connect.dat did not read back");
    for (auto _ : state) {
        region_route* found = route_between(0, count);
        if (found) state.SkipWithError("a route to the lone region");
        route_release(found);
    }
    connect_free();
}
BENCHMARK(BM_RouteGridUnreachable)->Arg(64)->Arg(256)->Arg(1024)->Unit(benchmark::kMicrosecond);

void BM_RouteChainCold(benchmark::State& state) { search(state, shape::chain, false); }
void BM_RouteGridCold(benchmark::State& state) { search(state, shape::grid, false); }
void BM_RouteGridCached(benchmark::State& state) { search(state, shape::grid, true); }

BENCHMARK(BM_RouteChainCold)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_RouteGridCold)->Arg(9)->Arg(16)->Arg(36)->Arg(64);
BENCHMARK(BM_RouteGridCached)->Arg(9)->Arg(64);

}  // namespace

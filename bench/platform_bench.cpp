// Costs of the platform base that the game pays on every file it opens and
// every option it reads.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace {

std::string make_ini(int sections, int keys) {
    std::string text;
    for (int s = 0; s < sections; ++s) {
        text += "[Section" + std::to_string(s) + "]\n";
        for (int k = 0; k < keys; ++k) text += "Key" + std::to_string(k) + " = value " + std::to_string(k) + "\n";
        text += "\n";
    }
    return text;
}

// A configuration file of the size the game keeps (8 sections, about 160 keys),
// looked up key by key from memory.
void BM_ProfileLookup(benchmark::State& state) {
    platform::profile_document doc(make_ini(8, 20));
    int k = 0;
    for (auto _ : state) {
        auto v = doc.get("section7", "KEY" + std::to_string(k++ % 20));
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_ProfileLookup);

void BM_ProfileParse(benchmark::State& state) {
    std::string text = make_ini(8, 20);
    for (auto _ : state) {
        platform::profile_document doc(text);
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ProfileParse);

// Resolving a game path whose every element differs in case from the disk.
void BM_ResolvePathNoCase(benchmark::State& state) {
    auto root = std::filesystem::temp_directory_path() / "qv-bench-paths";
    std::filesystem::create_directories(root / "Save" / "Shots");
    for (int i = 0; i < 64; ++i) std::ofstream(root / "Save" / "Shots" / ("Photo" + std::to_string(i) + ".png"));
    std::string game_path = root.string() + "\\SAVE\\shots\\PHOTO42.PNG";
    for (auto _ : state) benchmark::DoNotOptimize(platform::resolve_path(game_path));
    std::filesystem::remove_all(root);
}
BENCHMARK(BM_ResolvePathNoCase);

}  // namespace

// Loading a language file and looking up its keys. Start-up reads every
// language file before the first frame, so the load must not grow with the
// square of the number of keys (a sorted list searched from its head would).
// The keys come in shuffled order; the range shows the growth against
// n log n (its RMS grows once the nodes outgrow the caches), the 5,000-key
// case is a large game's language file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/core.h"
#include "platform/platform.h"

namespace {

std::vector<std::string> make_keys(int count) {
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) keys.push_back("HUD_TEXT_" + std::to_string(i));
    std::shuffle(keys.begin(), keys.end(), std::mt19937(1161));
    return keys;
}

std::string make_file(const std::vector<std::string>& keys) {
    std::string file = "# benchmark language file\r\n";
    for (const std::string& key : keys) file += key + "  \"The text of " + key + "\"\r\n";
    return file;
}

// A language file of `keys` keys in a temporary folder, removed at the end.
class LanguageFile {
public:
    explicit LanguageFile(const std::vector<std::string>& keys)
        : folder_(std::filesystem::temp_directory_path() /
                  ("qv-msgtree-bench-" + std::to_string(std::random_device()()))) {
        std::filesystem::create_directories(folder_);
        platform::write_file_atomic(path(), make_file(keys));
    }
    ~LanguageFile() { std::filesystem::remove_all(folder_); }
    std::string path() const { return (folder_ / "LANGUAGE.LNG").string(); }

private:
    std::filesystem::path folder_;
};

void BM_MsgtreeLoad(benchmark::State& state) {
    std::vector<std::string> keys = make_keys(static_cast<int>(state.range(0)));
    LanguageFile file(keys);
    for (auto _ : state) {
        msgtree_free();
        if (msgtree_read_file(file.path()) != 0) state.SkipWithError("cannot read the language file");
    }
    msgtree_free();
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_MsgtreeLoad)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MsgtreeLoad)->RangeMultiplier(2)->Range(2500, 40000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

void BM_MsgtreeLookupEveryKey(benchmark::State& state) {
    std::vector<std::string> keys = make_keys(5000);
    LanguageFile file(keys);
    msgtree_free();
    msgtree_read_file(file.path());
    size_t found = 0;
    for (auto _ : state)
        for (const std::string& key : keys) found += msgtree_lookup(key.c_str()) != key.c_str();
    msgtree_free();
    if (found != state.iterations() * keys.size()) state.SkipWithError("a key was not found");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
}
BENCHMARK(BM_MsgtreeLookupEveryKey);

}  // namespace

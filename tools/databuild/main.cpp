// qvdatabuild [--only MODULE,...] DATA WORKING: builds the demo data set's
// working folder from the text sources in DATA. Every module reads its
// sources first; only a build without errors writes, and it writes just the
// files whose bytes changed, so the same sources always leave the same bytes.
//
// --only runs the named modules, the set list and what they need, and writes
// into a new folder only: its sets lack the other modules' files, so it is a
// check of those sources, never a working folder to replace.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tools/databuild/modules.h"

namespace fs = std::filesystem;
using namespace databuild;

namespace {

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--only MODULE,...] DATA_FOLDER WORKING_FOLDER\nmodules:", program);
    for (const module_entry& m : modules()) std::fprintf(stderr, " %s", m.name);
    std::fprintf(stderr, "\n");
    return 2;
}

std::vector<std::string> split_list(const std::string& list) {
    std::vector<std::string> out;
    for (size_t start = 0;;) {
        const size_t comma = list.find(',', start);
        out.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : "qvdatabuild";
    std::vector<const module_entry*> run;
    for (const module_entry& m : modules()) run.push_back(&m);
    bool partial = false;
    int first = 1;
    if (argc == 5 && std::strcmp(argv[1], "--only") == 0) {
        std::string unknown;
        std::optional<std::vector<const module_entry*>> chosen = modules_for(split_list(argv[2]), &unknown);
        if (!chosen) {
            std::fprintf(stderr, "qvdatabuild: no module \"%s\"\n", unknown.c_str());
            return usage(program);
        }
        run = std::move(*chosen);
        partial = true;
        first = 3;
    } else if (argc != 3) {
        return usage(program);
    }
    std::error_code ec;
    fs::path data = fs::absolute(argv[first], ec);
    if (ec || !fs::is_directory(data, ec)) {
        std::fprintf(stderr, "qvdatabuild: %s is no folder\n", argv[first]);
        return 2;
    }
    fs::path working = fs::absolute(argv[first + 1], ec);
    if (partial && (ec || fs::exists(fs::symlink_status(working, ec)))) {
        std::fprintf(stderr, "qvdatabuild: %s exists: a build of some modules writes only into a new folder\n",
                     argv[first + 1]);
        return 2;
    }

    diagnostics diag;
    data_output out(diag);
    build_context ctx{data.lexically_normal(), diag, out};
    for (const module_entry* m : run) m->run(ctx);

    write_counts counts;
    if (!diag.failed()) {
        fs::create_directories(working, ec);
        if (!fs::is_directory(working, ec))
            diag.error(working.string(), "cannot be made");
        else
            out.write(working, counts);
    }
    if (diag.failed()) {
        for (const std::string& m : diag.messages()) std::fprintf(stderr, "%s\n", m.c_str());
        std::fprintf(stderr, "qvdatabuild: %zu error%s\n", diag.messages().size(),
                     diag.messages().size() == 1 ? "" : "s");
        return 1;
    }
    std::printf("qvdatabuild: %s: %d written, %d unchanged, %d removed\n", working.string().c_str(),
                counts.written, counts.unchanged, counts.removed);
    return 0;
}

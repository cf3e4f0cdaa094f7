// qvdatabuild DATA WORKING: builds the demo data set's working folder from
// the text sources in DATA. Every module reads its sources first; only a
// build without errors writes, and it writes just the files whose bytes
// changed, so the same sources always leave the same bytes.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/databuild/modules.h"

namespace fs = std::filesystem;
using namespace databuild;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER WORKING_FOLDER\n", argc > 0 ? argv[0] : "qvdatabuild");
        return 2;
    }
    std::error_code ec;
    fs::path data = fs::absolute(argv[1], ec);
    if (ec || !fs::is_directory(data, ec)) {
        std::fprintf(stderr, "qvdatabuild: %s is no folder\n", argv[1]);
        return 2;
    }
    fs::path working = fs::absolute(argv[2], ec);

    diagnostics diag;
    data_output out(diag);
    build_context ctx{data.lexically_normal(), diag, out};
    for (const module_entry& m : modules()) m.run(ctx);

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

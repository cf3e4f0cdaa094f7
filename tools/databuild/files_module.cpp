// files/: files the game reads as they stand. Each folder below files/ is a
// destination: "working" for the working folder itself (subfolders kept),
// or the name of a resource set (its files only, no subfolders, since a set
// is searched by base name).
#include <algorithm>
#include <fstream>
#include <sstream>

#include "tools/databuild/modules.h"

namespace databuild {

namespace fs = std::filesystem;

std::optional<std::string> file_bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

namespace {

// The regular files below `folder`, sorted, so every build adds them in one order.
std::vector<fs::path> files_below(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

void build_files(build_context& ctx) {
    fs::path root = ctx.data / "files";
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return;
    std::vector<fs::path> destinations;
    for (const auto& e : fs::directory_iterator(root, ec)) {
        if (e.is_directory())
            destinations.push_back(e.path());
        else
            ctx.diag.error(ctx.shown(e.path()), "belongs in a folder named after its destination");
    }
    std::sort(destinations.begin(), destinations.end());

    for (const fs::path& dest : destinations) {
        std::string name = dest.filename().string();
        bool working = name == "working";
        if (!working && !ctx.out.find_set(name)) {
            ctx.diag.error(ctx.shown(dest), "is neither \"working\" nor a resource set of setup.txt");
            continue;
        }
        for (const fs::path& file : files_below(dest)) {
            std::string shown = ctx.shown(file);
            std::optional<std::string> bytes = file_bytes(file);
            if (!bytes) {
                ctx.diag.error(shown, "cannot be read");
                continue;
            }
            std::string relative = file.lexically_relative(dest).generic_string();
            if (working)
                ctx.out.add_working(relative, std::move(*bytes), shown);
            else
                ctx.out.add_to_set(name, relative, std::move(*bytes), shown);
        }
    }
}

}  // namespace databuild

// The child that files_bench starts for its whole-process runs: one of the
// game's one-time loads and nothing else, built from only the sources that
// load needs (bench/CMakeLists.txt), as the system tools it is set beside
// are. Its exit code says whether the load did what it should (0) or
// failed (2, 3).
//   files_child --read-whole-and-check FILE   a signed table read whole and checked
//   files_child --read-whole-then-check FILE  the same, mapped and then checked
//   files_child --open-folder-set ROOT        the set "folders.res" of ROOT/qvsetup.ini
//   files_child --open-zip-set ROOT           the set "zipped.res": 100,000 members
//   files_child --read-member ROOT            "big.dat" of the set "member.res"
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "core/core.h"
#include "platform/platform.h"

namespace {

// The largest table the check reads: 256 MiB and its signature.
constexpr size_t files_child_table_cap = (size_t(256) << 20) + 33;

int read_whole_and_check(const char* file) {
    platform::file_buffer buffer;
    platform::read_error why = platform::read_error::none;
    const long body = digest_read_and_check(file, files_child_table_cap, buffer, &why);
    if (why != platform::read_error::none) return 2;
    return body == 33 ? 0 : 3;
}

// The earlier form, kept as the reference: the file mapped (a large one),
// then checked in a second pass over the image.
int read_whole_then_check(const char* file) {
    platform::file_buffer buffer;
    if (!platform::read_whole_file(file, files_child_table_cap, buffer)) return 2;
    return digest_check_buffer(buffer.data(), buffer.size()) == 33 ? 0 : 3;
}

// The set's definitions from ROOT/qvsetup.ini; false when they do not read.
bool enter_root(const char* root) {
    std::error_code error;
    std::filesystem::current_path(root, error);
    return !error && resfs_parse_setup("qvsetup.ini") == 0;
}

int open_folder_set(const char* root) {
    if (!enter_root(root)) return 2;
    return resfs_open("folders.res") > 0 ? 0 : 3;
}

int open_zip_set(const char* root) {
    if (!enter_root(root)) return 2;
    const int set = resfs_open("zipped.res");
    return set > 0 && resource_sets[size_t(set) - 1].entries.size() == 100000 ? 0 : 3;
}

int read_member(const char* root) {
    if (!enter_root(root)) return 2;
    const int set = resfs_open("member.res");
    return set > 0 && resfs_load(set, "big.dat") ? 0 : 3;
}

}  // namespace

// The child has no display library: a fatal message of the loads goes to
// standard error instead of a message box.
void platform::message_box(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string_view what = argv[1];
    if (what == "--read-whole-and-check") return read_whole_and_check(argv[2]);
    if (what == "--read-whole-then-check") return read_whole_then_check(argv[2]);
    if (what == "--open-folder-set") return open_folder_set(argv[2]);
    if (what == "--open-zip-set") return open_zip_set(argv[2]);
    if (what == "--read-member") return read_member(argv[2]);
    return 2;
}

#include "tests/game/support/demo_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "tests/support/demo_working.h"

namespace qvtest {

// A dedicated server started in the folder listens on a free port, so the
// servers of tests that run at once never meet on the default one.
bool demo_folder_free_port(const std::filesystem::path& folder) {
    std::ofstream(folder / "qvsetupmp.ini") << "[server]\nserver_port=0\n";
    return true;
}

bool build_demo_folder(const std::filesystem::path& folder, const std::filesystem::path& data) {
    if (data.empty()) return copy_demo_working(folder) && demo_folder_free_port(folder);
    const std::string source = data.string();
    platform::process p = platform::start_process(
        {std::string(QV_BINARY_DIR) + "/tools/databuild/qvdatabuild", source, folder.string()});
    return p.valid() && platform::wait_process(p) == 0 && demo_folder_free_port(folder);
}

void drop_archive_definition(const std::filesystem::path& folder, const std::string& archive) {
    std::ifstream in(folder / "qvsetup.ini");
    std::ostringstream out;
    std::string line;
    bool dropping = false;
    while (std::getline(in, line)) {
        if (line.rfind("archive=", 0) == 0) dropping = line == "archive=" + archive;
        if (!dropping) out << line << '\n';
    }
    in.close();
    std::ofstream(folder / "qvsetup.ini", std::ios::trunc) << out.str();
}

}  // namespace qvtest

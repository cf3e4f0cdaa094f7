#include "tests/game/support/demo_folder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/platform.h"
#include "tests/support/demo_working.h"

namespace qvtest {

bool build_demo_folder(const std::filesystem::path& folder, const std::filesystem::path& data) {
    if (data.empty()) return copy_demo_working(folder);
    const std::string source = data.string();
    platform::process p = platform::start_process(
        {std::string(QV_BINARY_DIR) + "/tools/databuild/qvdatabuild", source, folder.string()});
    return p.valid() && platform::wait_process(p) == 0;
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

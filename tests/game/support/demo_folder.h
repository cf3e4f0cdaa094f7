#pragma once
// The demo working folder for the tests that start the programs: the data
// builder writes it from data/ (or from a changed copy of data/).
#include <filesystem>
#include <string>

namespace qvtest {

// The working folder in `folder`: a copy of the one the build made from the
// project's data/ when `data` is empty, else built from `data` by the data
// builder; false when that failed. Its qvsetupmp.ini makes a dedicated
// server take a free port.
bool build_demo_folder(const std::filesystem::path& folder, const std::filesystem::path& data = {});

// Removes every line of qvsetup.ini from the "archive=NAME" line of `archive`
// (lower case, e.g. "reslib2.res") to the next archive line.
void drop_archive_definition(const std::filesystem::path& folder, const std::string& archive);

}  // namespace qvtest

#pragma once
// The demo working folder for the tests that start the programs: the data
// builder writes it from data/ (or from a changed copy of data/).
#include <filesystem>
#include <string>

namespace qvtest {

// Builds the working folder from `data` (the project's data/ when empty);
// false when the builder failed.
bool build_demo_folder(const std::filesystem::path& folder, const std::filesystem::path& data = {});

// Removes every line of qvsetup.ini from the "archive=NAME" line of `archive`
// (lower case, e.g. "reslib2.res") to the next archive line.
void drop_archive_definition(const std::filesystem::path& folder, const std::string& archive);

}  // namespace qvtest

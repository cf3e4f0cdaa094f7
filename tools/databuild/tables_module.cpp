// tables/: the signed data tables of the game-data set. Each file is a
// table's body as the game reads it (ITEMS.INI in its columns, ItemMgr.ini in
// its blocks); the builder puts the digest line in front, reads the signed
// file back with the game's reader and adds it to the set under its
// lower-case name, the name the game opens it by.
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/core.h"
#include "gamedata/gamedata.h"
#include "platform/platform.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace {

namespace fs = std::filesystem;

constexpr char table_set[] = "RESLIB1A";

// Every table the game reads, by its upper-case name.
const char* const table_names[] = {"SYSTEMS.INI", "ITEMS.INI",   "NAVCHART.INI", "NAVDATA.INI", "SOUNDFX.INI",
                                   "LBASES.INI",  "LOADOUTS.INI", "ITEMMGR.INI", "FPGEAR.INI",  "ASSETS.INI",
                                   "ENTITYMP.INI", "ENTITY.INI"};

// The game's parser of a block table, or null for the line tables.
std::unique_ptr<Parseable> block_parser(const std::string& name, std::string*& fault) {
    if (name == "ITEMMGR.INI") {
        auto p = std::make_unique<ItemMgrParser>();
        fault = &p->fault;
        return p;
    }
    if (name == "FPGEAR.INI") {
        auto p = std::make_unique<FPGearParser>();
        fault = &p->fault;
        return p;
    }
    if (name == "ASSETS.INI") {
        auto p = std::make_unique<AssetManager>();
        fault = &p->fault;
        return p;
    }
    if (name == "ENTITYMP.INI" || name == "ENTITY.INI") {
        auto p = std::make_unique<entity_table_t>();
        fault = &p->fault;
        return p;
    }
    return nullptr;
}

// The game's reader of a signed table: "" or its fault.
std::string read_back(const std::string& image, const char* name) {
    std::string* fault = nullptr;
    if (std::unique_ptr<Parseable> parser = block_parser(name, fault)) {
        block_table_read(image, name, *parser, *fault);
        return *fault;
    }
    return ini_table_read(image, name);
}

// The body alone, so that a line table's faults name the source's own lines.
std::string read_body(const std::string& body, const char* name) {
    std::string* fault = nullptr;
    if (std::unique_ptr<Parseable> parser = block_parser(name, fault)) {
        if (parser->parse(body.c_str()) != 0 && fault->empty()) *fault = "refused";
        return *fault;
    }
    return ini_table_parse(body, name, 1);
}

}  // namespace

void build_tables(build_context& ctx) {
    fs::path root = ctx.data / "tables";
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return;
    if (!ctx.out.find_set(table_set)) {
        ctx.diag.error(ctx.shown(root), std::string("needs the set ") + table_set + " of setup.txt");
        return;
    }
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(root, ec)) files.push_back(e.path());
    std::sort(files.begin(), files.end());

    std::vector<std::string> found;
    for (const fs::path& file : files) {
        std::string shown = ctx.shown(file);
        std::string name = platform::upper_ascii(file.filename().string());
        auto known = std::find(std::begin(table_names), std::end(table_names), name);
        if (known == std::end(table_names)) {
            ctx.diag.error(shown, "is not a data table the game reads");
            continue;
        }
        std::optional<std::string> body = file_bytes(file);
        if (!body) {
            ctx.diag.error(shown, "cannot be read");
            continue;
        }
        // Faults name the source's own lines, so the body is read alone first.
        std::string fault = read_body(*body, *known);
        std::string image = digest_signed_image(*body);
        if (fault.empty()) fault = read_back(image, *known);
        if (!fault.empty()) {
            ctx.diag.error(shown, fault);
            continue;
        }
        found.push_back(name);
        // The game opens ItemMgr.ini, FPGear.ini, entityMP.ini ... in any case.
        ctx.out.add_to_set(table_set, platform::lower_ascii(name), std::move(image), shown);
    }
    for (const char* name : table_names)
        if (std::find(found.begin(), found.end(), name) == found.end())
            ctx.diag.error(ctx.shown(root), std::string("has no ") + name);
}

}  // namespace databuild

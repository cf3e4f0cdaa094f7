// setup.txt: the resource sets. Each [set NAME] block becomes one archive
// definition of qvsetup.ini over one folder or zip archive of the working
// folder, and one more definition over the same files for each variant name.
#include <algorithm>

#include "platform/platform.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace {

// The setup file's reader tells its lines apart by these words anywhere in
// the line, so no name may hold one.
constexpr const char* line_words[] = {"archive", "directory", "include"};

bool good_set_name(const std::string& name) {
    if (name.empty() || name.size() > 32) return false;
    if (!std::all_of(name.begin(), name.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }))
        return false;
    std::string low = platform::lower_ascii(name);
    return std::none_of(std::begin(line_words), std::end(line_words),
                        [&](const char* w) { return low.find(w) != std::string::npos; });
}

std::string archive_name(const std::string& set) { return platform::lower_ascii(set) + ".res"; }

std::string setup_text(const std::vector<set_def>& sets) {
    std::string out =
        "; The resource sets of the demo data set, written by qvdatabuild from\n"
        "; data/setup.txt: change that file, not this one.\n"
        "[RESOURCE]\n";
    for (const set_def& s : sets) {
        // A folder path ends with a backslash; a zip archive is named as it is.
        std::string place = platform::lower_ascii(s.name) + (s.zip ? ".zip" : "\\");
        out += "; " + s.name + ": " + s.about + "\n";
        out += "archive=" + archive_name(s.name) + "\ndirectory=" + place + "\ninclude=*.*\n";
        for (const std::string& v : s.variants) {
            out += "; " + v + ": the files of " + s.name + "\n";
            out += "archive=" + archive_name(v) + "\ndirectory=" + place + "\ninclude=*.*\n";
        }
    }
    return out;
}

}  // namespace

void build_setup(build_context& ctx) {
    std::optional<source_doc> doc = ctx.read("setup.txt");
    if (!doc) return;
    field_set head(*doc, doc->head, 1, ctx.diag);
    head.finish();

    // Every archive name with where it was given: the game picks a set's
    // definition as the first whose name occurs within the name it opens, so
    // no name may occur within another.
    std::vector<std::pair<std::string, std::string>> names;
    for (const source_block& block : doc->blocks) {
        std::string where = doc->where(block.line);
        if (block.kind != "set" || block.header.size() != 1) {
            ctx.diag.error(where, "a block here is \"[set NAME]\"");
            continue;
        }
        field_set f(*doc, block.fields, block.line, ctx.diag);
        set_def set;
        set.name = block.header[0].text;
        set.source = where;
        std::string form = f.text("form", "", true);
        if (form == "zip") {
            set.zip = true;
        } else if (form != "folder" && !form.empty()) {
            f.error(*f.one("form"), "\"form\" is folder or zip, not " + form);
        }
        set.variants = f.words("variants");
        set.about = f.text("about", "", true);
        f.finish();
        if (set.about.size() > 200) f.error("\"about\" is one line of at most 200 characters");

        bool ok = true;
        std::vector<std::string> own{set.name};
        own.insert(own.end(), set.variants.begin(), set.variants.end());
        for (const std::string& n : own) {
            if (!good_set_name(n)) {
                ctx.diag.error(where, "\"" + n +
                                          "\" is no set name: upper-case letters, digits and '_', at most 32, "
                                          "without the words archive, directory or include");
                ok = false;
                continue;
            }
            for (const auto& [other, other_where] : names) {
                std::string a = archive_name(n), b = archive_name(other);
                if (a.find(b) != std::string::npos || b.find(a) != std::string::npos) {
                    ctx.diag.error(where, "the set name " + n + " and " + other + " (" + other_where +
                                              ") hold one another, so the game could not tell them apart");
                    ok = false;
                }
            }
            names.emplace_back(n, where);
        }
        if (ok) ctx.out.define_set(std::move(set));
    }
    if (ctx.out.sets().empty() && !ctx.diag.failed()) ctx.diag.error(doc->shown, "defines no resource set");
    ctx.out.add_working("qvsetup.ini", setup_text(ctx.out.sets()), doc->shown);
}

}  // namespace databuild

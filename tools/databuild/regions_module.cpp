// regions.txt: the region list (connect.dat) and every region's scene
// ("<region>.3DC", an object-group file).
//
// A [region "NAME"] block is one region, numbered from 0 in file order; the
// [location "NAME"] blocks after it are its static locations, whose ids run
// from the region's location base in file order. Links and parents name
// regions. Each location's model becomes its static object in the region's
// scene, placed at the location. The files are read back with the game's
// readers before they are written.
#include <algorithm>
#include <cfloat>
#include <cstring>
#include <map>

#include "world/world.h"
#include "tools/databuild/modules.h"

namespace databuild {

namespace {

// The names accepted for a location's kind. location() also takes a bare number, so kinds without
// a name can still be written.
const named_value location_kinds[] = {
    {"planet", 1}, {"moon", 2}, {"body", 3}, {"jump_point", 4}, {"gate", 5}, {"debris_field", 10}, {"anomaly", 12},
};

// The surface byte of a planet-surface region, by the body above it.
const named_value surface_kinds[] = {{"moon", 5}, {"body", 6}, {"planet", 7}};

// Goes over the document twice: once to number the region names, once to build the regions with
// their locations. Most errors leave a filler value and reading goes on, so build_regions must
// check for new messages before it uses the result.
class regions_reader {
public:
    regions_reader(build_context& ctx, const source_doc& doc) : ctx_(ctx), doc_(doc) {}

    // The model of each location, region by region, in file order.
    std::vector<std::vector<std::string>> location_models;

    std::vector<connect_region_desc> read() {
        // Links may lead to later regions, so the names come first.
        for (const source_block& block : doc_.blocks) {
            if (block.kind != "region") continue;
            if (block.header.size() != 1 || block.header[0].text.empty() || !good_text(block.header[0].text)) {
                ctx_.diag.error(doc_.where(block.line), "a region is [region \"NAME\"], at most 259 characters");
                continue;
            }
            // The number is the map's size before the insertion, so the first region gets 0. A
            // repeated name does not grow the map, and later numbers would then fall behind the
            // regions' positions; the error reported here stops the build before they are used.
            if (!index_.emplace(block.header[0].text, static_cast<int16_t>(index_.size())).second)
                ctx_.diag.error(doc_.where(block.line), "the region " + block.header[0].text + " is given twice");
        }
        if (index_.size() > INT16_MAX) ctx_.diag.error(doc_.shown, "more than 32,767 regions");

        std::vector<connect_region_desc> regions;
        for (const source_block& block : doc_.blocks) {
            if (block.kind == "region") {
                regions.push_back(region(block));
                // Grows in step with regions, so back() is the list of the region being filled and
                // both can be walked with one index.
                location_models.emplace_back();
            } else if (block.kind == "location") {
                if (regions.empty())
                    ctx_.diag.error(doc_.where(block.line), "a location belongs to the region before it");
                else
                    regions.back().locations.push_back(location(block, regions.back()));
            } else {
                ctx_.diag.error(doc_.where(block.line), "a block here is [region ...] or [location ...]");
            }
        }
        return regions;
    }

private:
    // An unknown name is reported and answered with 0, so the remaining links are still checked in
    // the same run.
    int16_t region_index(field_set& f, const std::string& name) {
        auto it = index_.find(name);
        if (it != index_.end()) return it->second;
        f.error("there is no region " + name);
        return 0;
    }

    std::string text(field_set& f, const char* key) {
        std::string t = f.text(key);
        if (!good_text(t)) f.error(std::string("\"") + key + "\" is printable ASCII of at most 259 characters");
        return t;
    }

    connect_region_desc region(const source_block& block) {
        field_set f(doc_, block.fields, block.line, ctx_.diag);
        connect_region_desc r;
        r.names[0] = block.header.empty() ? "" : block.header[0].text;
        r.names[1] = text(f, "system");
        r.names[2] = text(f, "sky");
        r.names[3] = text(f, "sector");
        r.names[4] = text(f, "quadrant");
        r.surface_flag = static_cast<uint8_t>(f.integer("surface_flag", 0, UINT8_MAX, 0));
        r.location_base = static_cast<int16_t>(f.integer("location_base", 0, INT16_MAX, 0));
        std::string surface = f.text("surface");
        // Parent and surface strings are read only for a region with a surface; the others keep
        // the defaults.
        if (!surface.empty()) {
            std::optional<int64_t> kind = named_or_number(surface, surface_kinds, 1, UINT8_MAX);
            if (!kind) f.error("\"surface\" is planet, moon, body or a number from 1 to 255, not " + surface);
            // The 7 is merely a filler after the error above, which keeps the region from being
            // written.
            r.surface_kind = static_cast<uint8_t>(kind.value_or(7));
            r.parent = region_index(f, f.text("parent", "", true));
            std::vector<std::string> strings = f.words("surface_strings");
            if (strings.size() > 3) f.error("\"surface_strings\" are at most three texts");
            // The second bound keeps a fourth text out of the three places while its error is on
            // the way.
            for (size_t i = 0; i < strings.size() && i < 3; ++i) {
                if (!good_text(strings[i])) f.error("a surface string is printable ASCII of at most 259 characters");
                r.surface_strings[i] = strings[i];
            }
        }
        f.finish();
        return r;
    }

    connect_location_desc location(const source_block& block, const connect_region_desc& r) {
        field_set f(doc_, block.fields, block.line, ctx_.diag);
        connect_location_desc l;
        if (block.header.size() != 1 || !good_text(block.header[0].text))
            ctx_.diag.error(doc_.where(block.line), "a location is [location \"NAME\"], at most 259 characters");
        else
            l.name = block.header[0].text;
        // The region does not hold this location yet, so its current count is the new one's
        // position: with base 100, the third location gets 102. The sum is made in 64 bits, so it
        // can be tested before it is cut to 16.
        int64_t id = r.location_base + static_cast<int64_t>(r.locations.size());
        if (id > INT16_MAX) f.error("the location ids run past 32,767");
        l.id = static_cast<int16_t>(id);

        std::string model = f.text("model", "", true);
        if (!model.empty() && (!good_text(model) || model.find(".3D") == std::string::npos))
            f.error("\"model\" is a model file NAME.3D, not " + model);
        // Pushed even when the name is bad, so that model i still belongs to location i.
        if (!location_models.empty()) location_models.back().push_back(model);

        std::string kind = f.text("kind", "", true);
        std::optional<int64_t> k = named_or_number(kind, location_kinds, INT16_MIN, INT16_MAX);
        if (!k && !kind.empty())
            f.error("\"kind\" is planet, moon, body, jump_point, gate, debris_field, anomaly or a number, not " + kind);
        l.kind = static_cast<int16_t>(k.value_or(0));
        l.value = static_cast<int16_t>(f.integer("value", INT16_MIN, INT16_MAX, 0));
        l.second_name = text(f, "second_name");
        std::vector<double> position = f.reals("position", 3);
        // The position is kept as raw bytes, eight for each coordinate, so the second lies in
        // bytes 8 to 15. scene_of copies them out the same way.
        for (size_t i = 0; i < position.size(); ++i) std::memcpy(l.position.data() + 8 * i, &position[i], 8);
        for (const std::string& link : f.words("links")) l.links.push_back(region_index(f, link));

        bool planetary = l.kind >= 1 && l.kind <= 3;
        if (planetary || l.kind == 10 || l.kind == 12) {
            // The world gives the location's object this radius, in millions
            // of units as a float: without one it would stand as a point
            // nothing can reach or pick, and past the float's range it would
            // be infinite.
            constexpr double max_body_radius = FLT_MAX / 1000000.0;
            // A radius left out reads as 0 and fails the test below, so leaving the key away is an
            // error for these kinds.
            const double radius = f.real("body_radius", 0);
            if (radius > 0 && radius <= max_body_radius) l.body_radius = static_cast<float>(radius);
            else
                f.error("planets, moons, bodies and fields need a \"body_radius\" above 0 and at most 3.4e32 (their "
                        "object's radius in millions of units)");
            l.field_inner = static_cast<int16_t>(f.integer("field_inner", INT16_MIN, INT16_MAX, 0));
            l.field_outer = static_cast<int16_t>(f.integer("field_outer", INT16_MIN, INT16_MAX, 0));
            l.field_value = static_cast<int16_t>(f.integer("field_value", INT16_MIN, INT16_MAX, 0));
        }
        // Keys that do not suit the kind are refused by name instead of being ignored. A gate (5)
        // may have none of these; a debris field (10) may have body_radius but not day_minutes.
        const char* const body_keys[] = {"body_radius", "field_inner", "field_outer", "field_value"};
        const char* const planet_keys[] = {"day_minutes", "planet_byte", "planet_string"};
        if (!planetary && l.kind != 10 && l.kind != 12)
            for (const char* key : body_keys)
                if (f.one(key)) f.error(std::string("\"") + key + "\" belongs to planets, moons, bodies and fields");
        if (!planetary)
            for (const char* key : planet_keys)
                if (f.one(key)) f.error(std::string("\"") + key + "\" belongs to planets, moons and bodies");
        if (planetary) {
            l.planet_value = static_cast<int32_t>(f.integer("day_minutes", INT32_MIN, INT32_MAX, 0));
            l.planet_byte = static_cast<uint8_t>(f.integer("planet_byte", 0, UINT8_MAX, 0));
            l.planet_string = text(f, "planet_string");
        }
        f.finish();
        return l;
    }

    build_context& ctx_;
    const source_doc& doc_;
    std::map<std::string, int16_t> index_;
};

// The scene of a region: one sub-group per model its locations use, one
// static per location at the location's position.
group_file_desc scene_of(const connect_region_desc& r, const std::vector<std::string>& models) {
    group_file_desc g;
    g.name = r.names[0];
    for (size_t i = 0; i < r.locations.size(); ++i) {
        const connect_location_desc& l = r.locations[i];
        // Looks for the model among the sub-groups made so far and adds it only when new. Models
        // A, B, A give the sub-groups A and B, and members pointing at 0, 1 and 0.
        size_t sub = 0;
        while (sub < g.sub_groups.size() && g.sub_groups[sub].name != models[i]) ++sub;
        if (sub == g.sub_groups.size()) g.sub_groups.push_back({.name = models[i]});
        group_member_desc m;
        m.location_id = l.id;
        m.sub_group = int32_t(sub);
        double p[3];
        std::memcpy(p, l.position.data(), sizeof p);
        m.transform.origin.set(p[0], p[1], p[2]);
        g.members.push_back(m);
    }
    return g;
}

// Model sub-groups stand for themselves while a written scene is read back.
object_group* model_stand_in(const char* name) {
    // Handed to the scene reader so that it finds a group under each model's name without the
    // model files being read. The groups stay linked until build_regions flushes them.
    object_group* g = group_create(name);
    group_link(g);
    return g;
}

}  // namespace

void build_regions(build_context& ctx) {
    std::optional<source_doc> doc = ctx.read("regions.txt");
    if (!doc) return;
    // Counting messages separates this module's errors from those reported before it started, so
    // an earlier fault elsewhere does not stop the regions from being checked.
    size_t errors_before = ctx.diag.messages().size();
    field_set head(*doc, doc->head, 1, ctx.diag);
    std::string set = head.text("set", "", true);
    std::string scene_set = head.text("scene_set", "", true);
    head.finish();
    regions_reader reader(ctx, *doc);
    std::vector<connect_region_desc> regions = reader.read();
    if (ctx.diag.messages().size() != errors_before) return;

    std::optional<std::vector<uint8_t>> bytes = connect_file_bytes(regions);
    if (!bytes) {
        ctx.diag.error(doc->shown, "does not fit the file format");
        return;
    }
    // The reader leaves what it read in the game's own region list, so that is freed whether or
    // not it found a fault; only the message is kept.
    std::string error = connect_read(*bytes, "connect.dat");
    connect_free();
    if (!error.empty()) {
        ctx.diag.error(doc->shown, "the game's reader refuses what was written: " + error);
        return;
    }
    ctx.out.add_to_set(set, "connect.dat", std::string(bytes->begin(), bytes->end()), doc->shown);

    // A planet surface's scene is "NULL.3DC": empty.
    std::vector<std::pair<std::string, group_file_desc>> scenes = {{"NULL.3DC", {.name = "NULL"}}};
    // Region i pairs with the models of region i, which holds because the reader adds to both
    // lists together.
    for (size_t i = 0; i < regions.size(); ++i)
        scenes.emplace_back(regions[i].names[0] + ".3DC", scene_of(regions[i], reader.location_models[i]));
    for (const auto& [file, scene] : scenes) {
        std::optional<std::vector<uint8_t>> group = group_file_bytes(scene);
        object_group* none = nullptr;
        // No bytes at all means the scene did not fit the format, and that is reported through the
        // same message as a refusal by the reader.
        std::string fault = group ? group3dc_read(*group, file.c_str(), nullptr, none, model_stand_in) : "too large";
        // Flushes until nothing is left, so that the groups of this scene are gone before the next
        // one is read, also when the reading failed.
        while (group_flush_one()) {
        }
        if (!fault.empty()) {
            ctx.diag.error(doc->shown, "the game's reader refuses " + file + ": " + fault);
            // Goes on with the next scene, so one run names all the files that are refused.
            continue;
        }
        ctx.out.add_to_set(scene_set, file, std::string(group->begin(), group->end()), doc->shown);
    }
}

}  // namespace databuild

// terrain.txt and terrain/: the demo planets' surfaces for the terrain
// engine. The four definition texts of terrain/ go into the terrain set as
// they stand (CR LF kept) and are read back with the game's readers; the
// maps, masks, ground textures, sky tables and the planets' pictures from
// space are generated from one seed (tools/terraingen/). Then every
// coupling is checked: each file the definitions name exists, each surface
// region of regions.txt has its planet with the day of its location, the
// objects are demo classes or groups, the owners demo races and castes, and
// the transition masks agree with the transition rule.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>

#include "platform/platform.h"
#include "terrain/terrain.h"
#include "tools/databuild/modules.h"
#include "tools/terraingen/planet.h"

namespace databuild {

namespace {

namespace tg = terraingen;

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, hence the cast for bytes from
    // 0x80 up.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool same_nocase(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

std::string bytes_text(const std::vector<uint8_t>& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
std::string tga_text(const tg::image& img) {
    return bytes_text(gpu::tga_file_bytes(img.width, img.height, img.argb.data()));
}

// A seed for one file: the set's seed and the file's name.
uint64_t seed_for(uint64_t seed, const std::string& name) {
    // The lower-case name is folded byte by byte into h, wrapping modulo 2^64, and mixed with the
    // set's seed. A file's seed thus depends on these two alone: adding a file or changing the
    // order of generation leaves the seeds of the others as they were, and the case of the name
    // does not matter.
    uint64_t h = 1469598103934665603ull;
    for (char c : lower(name)) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return tg::random(seed ^ h).next64();
}

// The words of a definition line, split as the terrain's tokenizer splits them.
std::vector<std::string> ini_words(std::string_view line) {
    std::vector<std::string> words;
    std::string word;
    // Runs of separators give no empty words, so "name = Rhea, 5" gives name, Rhea and 5.
    // read_sources() depends on this when it looks at the first character of each word.
    for (char c : line) {
        if (c == ' ' || c == ',' || c == '=' || c == ':' || c == '\t' || c == '\r') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// A definition text and where messages find its lines.
struct ini_file {
    std::string name;   // as the set holds it
    std::string shown;  // as messages name it
    std::string text;
    std::vector<std::vector<std::string>> lines;  // the words of each line, from line 1

    // The first line from `from` on whose first word is `key` and which holds
    // `word` (any, when empty); 0 when there is none.
    int line_of(std::string_view key, std::string_view word = {}, int from = 1) const {
        // Lines count from 1 and the vector from 0, so from = 5 starts at lines[4]. A from of 0,
        // the result of an earlier search that found nothing, starts at the top. Key and word must
        // match in case, and the word may stand anywhere after the key.
        for (size_t i = size_t(std::max(from, 1)) - 1; i < lines.size(); ++i) {
            const auto& w = lines[i];
            if (w.empty() || w[0] != key) continue;
            if (word.empty() || std::find(w.begin() + 1, w.end(), word) != w.end()) return int(i) + 1;
        }
        return 0;
    }
    std::string where(int line) const { return line > 0 ? shown + ":" + std::to_string(line) : shown; }
};

// One [planet] block of terrain.txt. zone and scene are filled together from "site" or both stay
// empty, so generate_planet() tests just the zone.
struct planet_spec {
    int line = 0;
    std::string name, tile_map, height_map, zone, scene;
    int water_level = 96, sea_percent = 33, roughness = 55, relief = 8, site_height = 8;
    std::vector<int> scales;
};

// One [layer] block. average stays 0 until generate() has made the layer's texture; the planets'
// pictures read it after that.
struct layer_spec {
    int line = 0;
    std::string name;
    tg::layer_style style;
    uint32_t average = 0;  // of its generated texture
};

struct sky_spec {
    int line = 0;
    std::string name;
    tg::sky_keys keys;
};

// Colours in the sources are RRGGBB words.
std::optional<uint32_t> colour_word(const std::string& w) {
    // Length and digits are checked first because std::stoul throws on text that is no number and
    // would accept a shorter one. C8B48A gives 0xC8B48A, with the top byte 0.
    if (w.size() != 6 || !std::all_of(w.begin(), w.end(), [](char c) { return std::isxdigit(uint8_t(c)); }))
        return std::nullopt;
    return uint32_t(std::stoul(w, nullptr, 16));
}

// One build of the terrain set, used for a single run(). The sources stay in members so that the
// later steps can report against their lines, while the parsed definitions live in the engine's
// global ded2 tables.
class terrain_build {
public:
    explicit terrain_build(build_context& ctx) : ctx_(ctx) {}

    // The order matters: generation follows the parsed planets and types, and the checks look for
    // files that generation has put into the set. Both read the ded2 tables, so these are freed
    // last. An early return comes before anything is parsed and leaves no definitions of this run
    // behind.
    void run() {
        if (!read_sources()) return;
        if (!read_definitions()) return;
        generate();
        check();
        ded2FreeAllDefinitions();
    }

private:
    // --- Sources -------------------------------------------------------

    bool read_sources() {
        std::optional<source_doc> doc = ctx_.read("terrain.txt");
        if (!doc) return false;
        doc_ = std::move(*doc);
        // The diagnostics are shared with the other builders, so this step is judged by whether
        // the count has grown; failed() would also be true for errors made elsewhere.
        size_t errors = ctx_.diag.messages().size();
        field_set head(doc_, doc_.head, 1, ctx_.diag);
        set_ = head.text("set", "", true);
        seed_ = uint64_t(head.integer("seed", 0, INT64_MAX, 1, true));
        stars_ = int(head.integer("stars", 0, 10000, 1500));
        head.finish();
        // An empty set name is skipped here, as head.text() reports the missing key itself.
        if (!set_.empty() && !ctx_.out.find_set(set_)) ctx_.diag.error(doc_.where(1), "there is no resource set " + set_);
        for (const source_block& b : doc_.blocks) {
            field_set f(doc_, b.fields, b.line, ctx_.diag);
            // A block without exactly one header token gets an empty name and an error, but its
            // fields are still read so that their mistakes show in the same run. In a block of an
            // unknown kind nothing asks for the fields, so finish() reports them as well.
            std::string name = b.header.size() == 1 ? b.header[0].text : "";
            if (name.empty()) ctx_.diag.error(doc_.where(b.line), "a block is [" + b.kind + " NAME]");
            if (b.kind == "planet")
                planets_.push_back(planet(f, b, name));
            else if (b.kind == "layer")
                layers_.push_back(layer(f, b, name));
            else if (b.kind == "sky")
                skies_.push_back(sky(f, b, name));
            else
                ctx_.diag.error(doc_.where(b.line), "a block here is [planet NAME], [layer NAME] or [sky NAME]");
            f.finish();
        }
        for (const char* name : {"ptetypes.ini", "ptedefs.ini", "pteObjects.ini", "pteScene.ini"}) {
            std::filesystem::path file = ctx_.data / "terrain" / name;
            ini_file ini{name, ctx_.shown(file), {}, {}};
            std::optional<std::string> bytes = file_bytes(file);
            if (!bytes) {
                ctx_.diag.error(ini.shown, "cannot be read");
                continue;
            }
            ini.text = std::move(*bytes);
            size_t start = 0;
            // The test is <= so that the empty rest after a final newline also becomes a line.
            // Empty lines are stored too, which keeps lines[i] equal to line i + 1 of the file.
            while (start <= ini.text.size()) {
                size_t end = ini.text.find('\n', start);
                if (end == std::string::npos) end = ini.text.size();
                std::string_view line(ini.text.data() + start, end - start);
                // A ';' word ends the line, as in the tokenizer.
                std::vector<std::string> words = ini_words(line);
                // The comment starts at a word whose first character is ';' and takes the rest of
                // the line with it. A ';' inside a word, as in a;b, starts none.
                auto comment = std::find_if(words.begin(), words.end(), [](const std::string& w) { return w[0] == ';'; });
                words.erase(comment, words.end());
                ini.lines.push_back(std::move(words));
                start = end + 1;
            }
            inis_[name] = std::move(ini);
        }
        return ctx_.diag.messages().size() == errors;
    }

    planet_spec planet(field_set& f, const source_block& b, const std::string& name) {
        planet_spec p;
        p.line = b.line;
        p.name = name;
        p.tile_map = f.text("tile_map", "", true);
        p.height_map = f.text("height_map");
        p.water_level = int(f.integer("water_level", 1, 255, 96, true));
        p.sea_percent = int(f.integer("sea_percent", 0, 100, 33));
        p.roughness = int(f.integer("roughness", 1, 100, 55));
        p.relief = int(f.integer("relief", 0, 100, 8));
        p.site_height = int(f.integer("site_height", 0, 100, 8));
        for (const std::string& w : f.words("noise_scales", true)) {
            std::optional<int64_t> v = parse_integer(w, 1, 4096);
            // A bad wavelength is reported and stands in the list as 1, so the words after it are
            // still checked. The list is not used then, because read_sources() fails on the new
            // error.
            if (!v) f.error("\"noise_scales\" are wavelengths from 1 to 4096 cells, not " + w);
            p.scales.push_back(int(v.value_or(1)));
        }
        std::vector<std::string> site = f.words("site");
        if (site.size() == 2) {
            p.zone = site[0];
            p.scene = site[1];
        } else if (!site.empty()) {
            f.error("\"site\" is a map zone and a scene");
        }
        return p;
    }

    layer_spec layer(field_set& f, const source_block& b, const std::string& name) {
        layer_spec l;
        l.line = b.line;
        l.name = name;
        std::vector<std::string> colours = f.words("colours", true);
        std::vector<uint32_t> c;
        for (const std::string& w : colours) {
            std::optional<uint32_t> v = colour_word(w);
            if (!v) f.error("a colour is RRGGBB, not " + w);
            // A bad colour is kept as 0 so that the count stays right: three words with one
            // misspelt give one error about that word, and none about the number of colours.
            c.push_back(v.value_or(0));
        }
        if (c.size() == 3) {
            l.style.dark = c[0], l.style.base = c[1], l.style.light = c[2];
        } else if (!colours.empty()) {
            f.error("\"colours\" are the dark, middle and light colour");
        }
        l.style.grain = int(f.integer("grain", 1, 64, 8));
        l.style.relief = int(f.integer("relief", 2, 255, 10));
        l.style.shade = int(f.integer("shade", 0, 255, 150));
        return l;
    }

    sky_spec sky(field_set& f, const source_block& b, const std::string& name) {
        sky_spec s;
        s.line = b.line;
        s.name = name;
        auto pair = [&](const char* key, tg::sky_colours& out) {
            std::vector<std::string> w = f.words(key, true);
            // Both colours are looked at only when there are exactly two words. With one or three
            // words both stay empty, so the key is reported once and the pair is set to 0.
            std::optional<uint32_t> fog = w.size() == 2 ? colour_word(w[0]) : std::nullopt;
            std::optional<uint32_t> sky = w.size() == 2 ? colour_word(w[1]) : std::nullopt;
            if (!w.empty() && (!fog || !sky)) f.error(std::string("\"") + key + "\" is the fog and the sky colour, RRGGBB each");
            out = {fog.value_or(0), sky.value_or(0)};
        };
        pair("night", s.keys.night);
        pair("dawn", s.keys.dawn);
        pair("day", s.keys.day);
        pair("dusk", s.keys.dusk);
        return s;
    }

    // The game's readers over the four texts, which go into the set as they stand.
    bool read_definitions() {
        if (inis_.size() != 4) return false;
        // The text is passed on without a move, since the readers below still need it.
        for (const auto& [name, ini] : inis_) ctx_.out.add_to_set(set_, name, ini.text, ini.shown);
        // The tables are global, so what they held before is freed first. The texts then follow
        // the direction of their references: scenes place objects, and the sites of the planets
        // point to scenes.
        ded2FreeAllDefinitions();
        ded2ParseObjects(inis_["pteObjects.ini"].text);
        ded2ParseScenes(inis_["pteScene.ini"].text);
        ded2ParseTypesAndDefs(inis_["ptetypes.ini"].text, inis_["ptedefs.ini"].text);
        return true;
    }

    // --- Generation -----------------------------------------------------

    void add(const std::string& name, std::string bytes) { ctx_.out.add_to_set(set_, name, std::move(bytes), doc_.shown); }
    void add_tga(const std::string& name, const tg::image& img) { add(name, tga_text(img)); }
    uint64_t seed(const std::string& name) const { return seed_for(seed_, name); }

    const layer_spec* layer_named(const std::string& name) const {
        // Names are compared without case and the first match wins. Null means terrain.txt has no
        // such layer, for which generate_planet() takes a grey.
        for (const layer_spec& l : layers_)
            if (same_nocase(l.name, name)) return &l;
        return nullptr;
    }

    void generate() {
        // Layers come before planets, because a planet's picture is coloured with the average
        // filled in here. The loop takes them by reference so that the average stays in layers_.
        // Each layer gives four files, and check() asks for the same four endings for every
        // texture a planet type names.
        for (layer_spec& l : layers_) {
            tg::image texture = tg::layer_texture(seed(l.name + ".dds"), l.style);
            l.average = tg::average_colour(texture, 0, 0, texture.width, texture.height);
            gpu::dds_image dds;
            dds.width = texture.width;
            dds.height = texture.height;
            dds.argb = texture.argb;
            add(l.name + ".dds", bytes_text(gpu::dds_file_bytes(dds)));
            // Half the grain, but no less than 2: a grain of 8 gives 4, and grains from 1 to 5
            // give 2.
            add_tga(l.name + "_bump_DOT3.tga", tg::bump_map(seed(l.name + "_bump"), 64, std::max(l.style.grain / 2, 2), 96));
            std::vector<uint8_t> ht = tg::detail_heights(seed(l.name + "_ht.raw"), l.style.relief);
            add(l.name + "_ht.raw", bytes_text(ht));
            add(l.name + "_fm.raw", bytes_text(tg::shade_table(seed(l.name + "_fm.raw"), l.style.shade)));
        }
        // A sky table takes no seed; it follows from the colours of its block alone.
        for (const sky_spec& s : skies_) add(s.name + ".raw", bytes_text(tg::sky_table(s.keys)));
        for (const planet_spec& p : planets_) generate_planet(p);

        add("coastheight.ref", std::string(65536, '\0'));
        add("gasmap.ref", bytes_text(tg::gas_map(seed("gasmap.ref"))));
        for (int i = 0; i < ded2CraterSystemCount; ++i)
            add(std::string(ded2CraterSystems[i].name) + ".pcr", bytes_text(tg::crater_profile()));
        const std::vector<uint8_t> masks = tg::mask_atlas(50), coast = tg::mask_atlas(30);
        // Both atlases are kept in members so that check_masks() judges the same bytes that go
        // into the set.
        masks_ = masks;
        coast_masks_ = coast;
        add("trans.raw", bytes_text(masks));
        add("transcoast.raw", bytes_text(coast));

        // The textures each planet type names: its transition mask, its
        // water maps (the coast drawn through the masks, and the shallows).
        std::set<std::string> made;
        // Types may share textures, so made holds the lower-case names already done, and
        // insert().second is true just the first time. Types that name Coast and coast give one
        // file, spelt as the first type has it. Masks and water maps share this one set, so a name
        // used for both is made once, by the branch that meets it first.
        for (int i = 0; i < ded2PlanetTypeCount; ++i) {
            const ded2PlanetType& t = ded2PlanetTypes[i];
            if (t.transitionmask[0] && made.insert(lower(t.transitionmask)).second)
                add_tga(std::string(t.transitionmask) + ".tga", tg::mask_texture(masks, 128));
            if (t.hasWatermap && made.insert(lower(t.watermap)).second)
                add_tga(std::string(t.watermap) + ".tga", tg::mask_texture(masks, 128, 0xC8B48A));
            if (t.hasWatermap && made.insert(lower(t.watermap2)).second)
                add_tga(std::string(t.watermap2) + ".tga",
                        tg::cloudy(seed(t.watermap2), 64, 0x90306890, 0xC0509AB4, {32, 16, 8}));
        }
        // The gas layers' textures: the gas giants' own, and the one a
        // gaseous solid planet takes.
        std::set<std::string> gas = {"skyplane"};
        // A planet needs a gas texture when its type is gaseous or when it is marked gaseous
        // itself; check() applies the same test. The names are held in lower case, so planets that
        // share a gas map give one file.
        for (int i = 0; i < ded2PlanetCount; ++i)
            if ((ded2Planets[i].type && ded2Planets[i].type->gaseous) || ded2Planets[i].gaseous)
                gas.insert(lower(ded2Planets[i].gasmap));
        for (const std::string& name : gas)
            add_tga((name == "skyplane" ? std::string("Skyplane") : name) + ".tga",
                    tg::cloudy(seed(name), 128, 0x00FFFFFF, 0xE0FFFFFF, {64, 32, 16, 8}));

        // From here on the names are fixed in the code and do not depend on what the definitions
        // name.
        add_tga("tmap.tga", tg::plain(256, 0xFF404040));
        add_tga("detail.tga", tg::detail_texture(seed("detail.tga"), 64));
        add_tga("mapDet.tga", tg::detail_texture(seed("mapDet.tga"), 64));
        add_tga("water1r.tga", tg::cloudy(seed("water1r.tga"), 64, 0xA0204A78, 0xC04A82AA, {32, 16, 8, 4}));
        add_tga("waterbump3.tga", tg::bump_map(seed("waterbump3.tga"), 64, 8, 64));
        add_tga("waterrefract.tga", tg::caustics(seed("waterrefract.tga"), 64));
        add_tga("cloudsP.tga", tg::clouds(seed("cloudsP.tga"), 128, 55));
        add_tga("cloudsN.tga", tg::clouds(seed("cloudsN.tga"), 128, 50));
        add_tga("clouds_fb.tga", tg::clouds(seed("clouds_fb.tga"), 128, 45));
        const tg::image puffs = tg::puffs(seed("clouds.png"), 256);
        add("clouds.png", bytes_text(gpu::png_file_bytes(puffs.width, puffs.height, puffs.argb.data())));
        add_tga("grass01.tga", tg::grass_atlas(seed("grass01.tga"), 128));
        add_tga("treeall01.tga", tg::tree_atlas(seed("treeall01.tga"), 128));
        add("yale65.txt", tg::star_catalogue(seed("yale65.txt"), stars_));
    }

    // The site a planet levels: its map zone's site whose scene is named.
    const ded2Site* site_of(const planet_spec& p, const ded2Planet& planet) {
        // Zones that share the name are all searched, in list order, and the first site with the
        // named scene is taken. Sites without a scene are passed over.
        for (const ded2MZone* z = planet.mzones; z; z = z->next) {
            if (z->name != p.zone) continue;
            for (const ded2Site* s = z->sites; s; s = s->next)
                if (s->scene && p.scene == s->scene->name) return s;
        }
        return nullptr;
    }

    void generate_planet(const planet_spec& p) {
        // Without a definition there is no size and no type to generate from, so the planet is
        // reported and none of its files are made.
        const ded2Planet* planet = ded2FindPlanet(p.name.c_str());
        if (!planet) {
            ctx_.diag.error(doc_.where(p.line), "terrain/ptedefs.ini has no planet " + p.name);
            return;
        }
        const ini_file& defs = inis_["ptedefs.ini"];
        // The line of the planet's name is where coupling() starts its searches, so that it does
        // not stop at the same key of a planet further up.
        const int block = defs.line_of("name", planet->name);
        // Some values stand both in terrain.txt, which drives the generation, and in ptedefs.ini,
        // which the game reads. If they differed, the maps would not fit the definition, so a
        // difference is an error at the line of ptedefs.ini that also names the block in
        // terrain.txt.
        auto coupling = [&](const char* key, const std::string& ours, const std::string& theirs, const char* what) {
            if (ours != theirs)
                ctx_.diag.error(defs.where(defs.line_of(key, {}, block)),
                                std::string(key) + " " + theirs + " of " + p.name + " differs from the " + what + " " + ours +
                                    " of " + doc_.where(p.line));
        };
        coupling("waterlevel", std::to_string(p.water_level), std::to_string(planet->waterlevel), "water_level");
        coupling("heightmap", p.tile_map, planet->heightmap, "tile_map");
        // Compared as soon as either side has a global map, so one that is given on a single side
        // is reported too. A planet without one on both sides is fine.
        if (!p.height_map.empty() || planet->hasGheightmap)
            coupling("gheightmap", p.height_map, planet->hasGheightmap ? planet->gheightmap : "", "height_map");

        const int planet_cells = planet->size * 256;
        tg::tile_map_params tm;
        tm.seed = seed(p.tile_map + ".pte");
        tm.water_level = p.water_level;
        tm.sea_percent = p.sea_percent;
        tm.wavelengths = p.scales;
        tm.roughness = p.roughness;
        tg::global_map_params gm;
        gm.seed = seed(p.height_map + ".ghm");
        gm.amplitude = p.relief;
        if (!p.zone.empty()) {
            const ded2Site* site = site_of(p, *planet);
            if (!site) {
                ctx_.diag.error(doc_.where(p.line), "planet " + p.name + " has no site of scene " + p.scene +
                                                        " in a map zone " + p.zone);
            } else {
                // Site coordinates are divided by 800 to give a cell, dropping the fraction: x =
                // 80400 gives cell 100. The tile map takes the cell wrapped to its side. The level
                // is the water level plus site_height, so 96 and 8 make 104 and the site does not
                // lie below the water.
                const int cx = int(site->x / 800), cz = int(site->z / 800);
                tm.spots.push_back({tg::wrap(cx, tm.side), tg::wrap(cz, tm.side), 6, 16, p.water_level + p.site_height});
                // The same cell scaled to the global map: on a planet of 1024 cells, with a map
                // 512 wide, cell 100 falls on 50. The product is taken in 64 bits so that it
                // cannot overflow before the division.
                const int gx = int(int64_t(cx) * gm.width / planet_cells), gz = int(int64_t(cz) * gm.height / planet_cells);
                // The 6 cells of the tile map's spot in the scale of the global map, plus 1 for
                // what the division drops, and at least 2. With 512 over 1024 cells this is 3 + 1
                // = 4.
                const int inner = std::max(2, 6 * gm.width / planet_cells + 1);
                gm.spots.push_back({gx, gz, inner, inner + 6, gm.base});
            }
        }
        const std::vector<uint8_t> tiles = tg::tile_map(tm);
        add(p.tile_map + ".pte", bytes_text(tiles));
        std::vector<uint8_t> global;
        if (!p.height_map.empty()) {
            global = tg::global_map(gm);
            add(p.height_map + ".ghm", bytes_text(global));
        }

        // Its picture from space, coloured as its type's climates colour the ground.
        tg::planet_picture_params pp;
        // The parameters hold pointers to the local maps, so tiles and global must stay unchanged
        // until planet_picture() has run. A planet without a global map passes null.
        pp.tile_map = &tiles;
        pp.global_map = global.empty() ? nullptr : &global;
        pp.planet_cells = planet_cells;
        pp.water_level = p.water_level;
        std::vector<tg::climate> climates;
        if (const ded2PlanetType* t = planet->type) {
            for (int i = 0; i < t->climateCount; ++i) {
                const ded2Climate& c = t->climates[i];
                tg::climate k;
                k.low = c.rangeLow, k.high = c.rangeHigh;
                // The scale is rounded to whole hundredths, so 0.25 becomes 25. The tint's three
                // parts are packed as RRGGBB: 200, 180, 138 give 0xC8B48A.
                k.scale = int(c.scale * 100 + 0.5f), k.water = c.water;
                k.tint = uint32_t(c.tint[0]) << 16 | uint32_t(c.tint[1]) << 8 | c.tint[2];
                k.texhgt.assign(c.texhgt, c.texhgt + c.texhgtCount);
                climates.push_back(k);
            }
            for (int i = 0; i < t->textureCount; ++i) {
                const layer_spec* l = layer_named(t->textureNames[i]);
                // The colours are found by the texture's index in its type, so an unknown layer
                // must still take its place; leaving it out would shift the colours of those after
                // it.
                pp.layer_colours.push_back(l ? l->average : 0x808080);
            }
        }
        pp.bands = tg::climate_bands(climates);
        add_tga(p.name + ".tga", tg::planet_picture(pp));
    }

    // --- Checks ---------------------------------------------------------

    bool set_has(const std::string& set, const std::string& name) const {
        // A set that does not exist counts as one without the file. Names are compared without
        // case.
        const std::vector<made_file>* files = ctx_.out.set_files(set);
        if (!files) return false;
        return std::any_of(files->begin(), files->end(), [&](const made_file& f) { return same_nocase(f.name, name); });
    }
    bool any_set_has(const std::string& name) const {
        // This sees what the sets hold at the moment of the call, so models and object groups made
        // by other builders must be in their sets before the terrain is checked.
        return std::any_of(ctx_.out.sets().begin(), ctx_.out.sets().end(),
                           [&](const set_def& s) { return set_has(s.name, name); });
    }

    // A file named at `line` of a definition text must be in the terrain set.
    void need(const ini_file& ini, int line, const std::string& file) {
        // A line of 0 is allowed; the message then names the definition file without a line.
        if (!set_has(set_, file))
            ctx_.diag.error(ini.where(line), "names " + file + ", which is not in " + set_ + " (" + doc_.shown + " makes it)");
    }

    void check() {
        const ini_file& types = inis_["ptetypes.ini"];
        const ini_file& defs = inis_["ptedefs.ini"];
        const ini_file& objects = inis_["pteObjects.ini"];
        const ini_file& scenes = inis_["pteScene.ini"];

        // The files of the planet types.
        int block = 1;
        for (int i = 0; i < ded2PlanetTypeCount; ++i) {
            const ded2PlanetType& t = ded2PlanetTypes[i];
            // The types are searched in the order of the table, each from below the line of the
            // one before, so two types of the same name still get their own lines. When the search
            // finds nothing it gives 0, and max keeps the old position.
            block = std::max(types.line_of("type", t.name, block), block);
            auto at = [&](std::string_view key, std::string_view word) { return types.line_of(key, word, block); };
            if (t.hasFogtable) need(types, at("fogtable", t.fogtable), std::string(t.fogtable) + ".raw");
            if (t.hasWatermap) {
                need(types, at("watermap", t.watermap), std::string(t.watermap) + ".tga");
                need(types, at("watermap", t.watermap2), std::string(t.watermap2) + ".tga");
            }
            if (t.hasCloudmap) need(types, at("cloudmap", t.cloudmap), std::string(t.cloudmap) + ".tga");
            if (t.transitionmask[0]) need(types, at("transitionmask", t.transitionmask), std::string(t.transitionmask) + ".tga");
            for (int k = 0; k < t.textureCount; ++k) {
                std::string name = t.textureNames[k];
                // A texture's line begins with the name of the texture itself, so the name is the
                // key here and no second word is asked for.
                int line = at(name.c_str(), {});
                for (const char* end : {".dds", "_bump_DOT3.tga", "_ht.raw", "_fm.raw"}) need(types, line, name + end);
            }
            // The ground of the crater surface classes, loaded after the type's textures.
            if (!t.gaseous)
                for (const char* name : {"rock2", "rock1", "mud1"})
                    for (const char* end : {".dds", "_bump_DOT3.tga"}) need(types, at("type", t.name), name + std::string(end));
            ++block;
        }
        for (int i = 0; i < ded2Engine.siteLayerCount; ++i) {
            // Site layers lie in the engine's layer table from ded2FirstSiteLayer on, and slots
            // without a name are skipped. In the text their lines begin with a number counted from
            // 128, so i = 3 is looked up as "131".
            std::string name = ded2Engine.layers[ded2FirstSiteLayer + i].name;
            if (name.empty()) continue;
            for (const char* end : {".dds", "_bump_DOT3.tga"}) need(types, types.line_of(std::to_string(128 + i), name), name + end);
        }
        for (int i = 0; i < ded2DecalCount; ++i)
            need(types, types.line_of(ded2Decals[i].name), std::string(ded2Decals[i].name) + ".tga");
        for (int i = 0; i < ded2CraterSystemCount; ++i)
            need(types, types.line_of(ded2CraterSystems[i].name), std::string(ded2CraterSystems[i].name) + ".pcr");
        for (const ded2Flock* f = ded2FlockList; f; f = f->next)
            if (!any_set_has(std::string(f->model) + ".3d"))
                ctx_.diag.error(types.where(types.line_of(f->name)),
                                "flock " + std::string(f->name) + " flies the model " + f->model + ".3D, which models.txt does not make");

        // The planets' maps, and the surface regions they belong to.
        for (int i = 0; i < ded2PlanetCount; ++i) {
            const ded2Planet& p = ded2Planets[i];
            const int line = defs.line_of("name", p.name);
            const bool gaseous = (p.type && p.type->gaseous) || p.gaseous;
            // A planet of a gaseous type has no tile map to look for. One that is gaseous itself
            // but of a solid type needs both its tile map and its gas map.
            if (!(p.type && p.type->gaseous)) need(defs, defs.line_of("heightmap", p.heightmap, line), std::string(p.heightmap) + ".pte");
            if (p.hasGheightmap) need(defs, defs.line_of("gheightmap", p.gheightmap, line), std::string(p.gheightmap) + ".ghm");
            if (gaseous) need(defs, line, std::string(p.gasmap) + ".tga");
        }
        check_surface_regions(defs);
        check_owners(defs);
        check_objects(objects, scenes, defs);
        check_masks();
    }

    // Each surface region of regions.txt is a terrain planet of its name,
    // whose day is its location's: the location of the parent region that
    // links to the surface first.
    void check_surface_regions(const ini_file& defs) {
        std::optional<source_doc> regions = ctx_.read("regions.txt");
        if (!regions) return;
        for (const source_block& b : regions->blocks) {
            if (b.kind != "region" || b.header.size() != 1) continue;
            const source_field* surface = nullptr;
            // What counts is that the region has a surface field; its values are not read here.
            for (const source_field& f : b.fields)
                if (f.key == "surface") surface = &f;
            if (!surface) continue;
            const std::string name = b.header[0].text;
            if (name.size() > 15 || name.find(' ') != std::string::npos) {
                ctx_.diag.error(regions->where(b.line), "a planet surface's name is one word of at most 15 characters, the name of its terrain planet");
                continue;
            }
            const ded2Planet* planet = ded2FindPlanet(name.c_str());
            if (!planet) {
                ctx_.diag.error(regions->where(b.line), "terrain/ptedefs.ini has no planet " + name + " for this surface");
                continue;
            }
            if (!set_has(set_, name + ".tga"))
                ctx_.diag.error(regions->where(b.line), doc_.shown + " makes no picture " + name + ".tga of this planet");
            // The location that leads down to it first, and its day.
            const source_block* location = nullptr;
            for (const source_block& l : regions->blocks) {
                if (l.kind != "location") continue;
                // Just the first value of a links field is compared, so "links A B" leads to A and
                // not to B. The break after this loop makes the first such location of the file
                // win.
                for (const source_field& f : l.fields)
                    if (f.key == "links" && !f.values.empty() && f.values[0].text == name) location = &l;
                if (location) break;
            }
            if (!location) {
                ctx_.diag.error(regions->where(b.line), "no location links to " + name + " first");
                continue;
            }
            int64_t day = 0;
            for (const source_field& f : location->fields)
                if (f.key == "day_minutes" && !f.values.empty()) day = parse_integer(f.values[0].text, INT32_MIN, INT32_MAX).value_or(0);
            // A missing day, one that is no integer and one of 0 or less all arrive here as no day
            // and become 1440 minutes, which is 24 hours.
            if (day <= 0) day = 1440;  // as the planet's day reads a day of 0
            if (planet->planetday != day) {
                int block = defs.line_of("name", planet->name);
                int line = defs.line_of("planetday", {}, block);
                // If no planetday line is found from the planet's name on, the error points to the
                // line of the name.
                ctx_.diag.error(defs.where(line ? line : block),
                                "planet " + name + " has a day of " + std::to_string(planet->planetday) +
                                    " minutes, its location " + regions->where(location->line) + " one of " +
                                    std::to_string(day));
            }
        }
    }

    // The owners of the ownership regions and sites are demo races and castes.
    void check_owners(const ini_file& defs) {
        std::optional<source_doc> language = ctx_.read("text/LANGUAGE.txt");
        if (!language) return;
        const std::string& shown = language->shown;
        std::set<std::string> races, castes;
        for (const source_field& f : language->head) {
            if (f.values.empty()) continue;
            // rfind with position 0 can match at the start alone, so this is a test for the
            // prefix. The names are kept in lower case, and owner() lowers what it looks up in the
            // same way.
            if (f.key.rfind("INFO_R_", 0) == 0) races.insert(lower(f.values[0].text));
            if (f.key.rfind("INFO_U_", 0) == 0) castes.insert(lower(f.values[0].text));
        }
        auto owner = [&](const char* race, const char* caste, const char* key, int from) {
            // The line is searched by the race, or by the caste when there is no race. An empty
            // race or caste means that none is given and is not checked.
            int line = defs.line_of(key, race[0] ? race : caste, from);
            if (race[0] && !races.count(lower(race)))
                ctx_.diag.error(defs.where(line), std::string(race) + " is no race of " + shown);
            if (caste[0] && !castes.count(lower(caste)))
                ctx_.diag.error(defs.where(line), std::string(caste) + " is no caste of " + shown);
        };
        for (int i = 0; i < ded2PlanetCount; ++i) {
            const ded2Planet& p = ded2Planets[i];
            const int block = defs.line_of("name", p.name);
            for (const ded2Region* r = p.regions; r; r = r->next) owner(r->race, r->caste, "[region]", block);
            for (const ded2MZone* z = p.mzones; z; z = z->next)
                for (const ded2Site* s = z->sites; s; s = s->next) owner(s->race, s->caste, "[scene]", block);
        }
    }

    // Objects are demo classes (NAME.3D in objects.txt) or object groups
    // (NAME.3DG in a set); scene items and sites name what exists.
    void check_objects(const ini_file& objects, const ini_file& scenes, const ini_file& defs) {
        // Holds the first value of each class's definition field, in lower case. If objects.txt
        // cannot be read it stays empty, and just the object groups in the sets can satisfy the
        // test below.
        std::set<std::string> class_models;
        if (std::optional<source_doc> doc = ctx_.read("objects.txt"))
            for (const source_block& b : doc->blocks)
                if (b.kind == "class")
                    for (const source_field& f : b.fields)
                        if (f.key == "definition" && !f.values.empty()) class_models.insert(lower(f.values[0].text));
        for (const ded2ObjectDef* d = ded2ObjectDefs; d; d = d->next) {
            std::string name = d->name;
            if (!class_models.count(lower(name + ".3D")) && !any_set_has(name + ".3DG"))
                ctx_.diag.error(objects.where(objects.line_of("name", name)),
                                name + " is neither a class model " + name + ".3D of objects.txt nor an object group " + name +
                                    ".3DG");
        }
        for (const ded2Scene* s = ded2Scenes; s; s = s->next) {
            int block = scenes.line_of("name", s->name);
            for (size_t i = size_t(block); i < scenes.lines.size(); ++i) {
                const auto& w = scenes.lines[i];
                if (!w.empty() && w[0] == "[endscene]") break;
                // Finding a definition is not enough: its name must be the same to the letter, so
                // a reference in another case is reported as well.
                if (w.size() > 1 && w[0] == "object" && !(ded2FindObjectDef(w[1].c_str()) &&
                                                           w[1] == ded2FindObjectDef(w[1].c_str())->name))
                    ctx_.diag.error(scenes.where(int(i) + 1), "pteObjects.ini has no object " + w[1]);
            }
        }
        // Goes over the words of the text and not over the parsed planets, so a scene name that
        // led to no site is still seen, and with its own line.
        for (size_t i = 0; i < defs.lines.size(); ++i) {
            const auto& w = defs.lines[i];
            if (w.size() > 1 && w[0] == "[scene]" && !ded2FindScene(w[1].c_str()))
                ctx_.diag.error(defs.where(int(i) + 1), "pteScene.ini has no scene " + w[1]);
        }
    }

    // The masks agree with the engine's transition rule (tg::mask_atlas_faults).
    void check_masks() {
        std::vector<tg::transition_row> rows;
        // The rows are copied in their order, so the row number of a fault also fits
        // ded2TransitionRows. Messages count from 1, so row 0 is shown as transition row 1.
        for (const ded2TransitionRow& r : ded2TransitionRows) rows.push_back({r.positions, r.mask, r.orientation});
        // The pairs hold pointers, so the atlases are not copied. generate() must have filled both
        // members before this.
        for (const auto& [file, atlas] : {std::pair{"trans.raw", &masks_}, std::pair{"transcoast.raw", &coast_masks_}})
            for (const tg::mask_fault& f : tg::mask_atlas_faults(*atlas, rows)) {
                const ded2TransitionRow& row = ded2TransitionRows[f.row];
                ctx_.diag.error(std::string(file) + ": transition row " + std::to_string(f.row + 1) + " (mask " +
                                    std::to_string(row.mask) + ", orientation " + std::to_string(row.orientation) + ")",
                                f.text);
            }
    }

    build_context& ctx_;
    source_doc doc_;
    std::string set_;
    uint64_t seed_ = 1;
    int stars_ = 1500;
    std::vector<planet_spec> planets_;
    std::vector<layer_spec> layers_;
    std::vector<sky_spec> skies_;
    // Keyed by the exact names listed in read_sources(). operator[] with any other spelling would
    // quietly add an empty text, so the lookups must use the same case.
    std::map<std::string, ini_file> inis_;
    std::vector<uint8_t> masks_, coast_masks_;
};

}  // namespace

// The builder object lasts for this one call, and what remains of it is in ctx: the files added to
// the set and the errors reported.
void build_terrain(build_context& ctx) { terrain_build(ctx).run(); }

}  // namespace databuild

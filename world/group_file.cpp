// The .3DC object-group files: the reader that builds a group and binds a
// region's statics, its fatal loader, and the writer.
#include "world/group_file.h"

#include <cstring>
#include <memory>
#include <vector>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "platform/platform.h"
#include "render/render.h"
#include "world/connect.h"
#include "world/group.h"
#include "world/region.h"

namespace {

// A member record holds at least its list link and at most a whole static
// object record (the bytes past L are zero).
constexpr size_t member_min_length = 4;
constexpr size_t member_max_length = sizeof(object_core);
constexpr size_t member_group_offset = 50;  // the sub-group index of a static member
constexpr int location_id_limit = 2048;

// What the file's flags may carry over: the list link and the box are this
// run's own.
constexpr int16_t kept_file_flags = int16_t(~(group_linked | group_bounds_computed | group_bounds_valid));

bool names_model(const std::string& text) { return text.find(".3D") != std::string::npos; }

// Frees an unlisted group that the reader was building.
struct group_deleter {
    void operator()(object_group* g) const { group_free(g); }
};
using group_ptr = std::unique_ptr<object_group, group_deleter>;

class group_reader {
public:
    group_reader(byte_reader& in, const char* file, group_model_resolver resolve)
        : in_(in), file_(file ? file : ""), resolve_(resolve) {}

    // The fault text once reading failed.
    const std::string& fault() const { return fault_; }

    // A group from its size field and header onwards; null on a fault.
    group_ptr read(int64_t size, const group_file_header& h, int depth, std::string name) {
        if (depth > group_file_max_depth) return refuse();
        if (h.record_count < 0 || h.member_count < 0 || h.sub_group_count < 0 || size < 84) return refuse();
        group_ptr group(group_create(std::move(name)));
        if (!group) return refuse();
        group->centre = vec3d(h.centre[0], h.centre[1], h.centre[2]);
        group->radius = h.radius;
        group->flags = int16_t(h.flags & kept_file_flags);
        std::memcpy(group->loader_fields.data(), h.loader_fields, sizeof h.loader_fields);

        const int64_t arrays = int64_t(h.record_count) * 24 + int64_t(h.sub_group_count) * 4;
        std::vector<object_core*> members;
        std::vector<int32_t> member_sub_group;
        if (size != 84) {
            if (arrays + int64_t(h.member_count) * int64_t(2 + member_min_length) > int64_t(in_.remaining()))
                return refuse();
            std::span<const uint8_t> records = in_.take(size_t(h.record_count) * 24);
            in_.take(size_t(h.sub_group_count) * 4);  // slots the sub-group list below fills
            if (!in_.ok()) return refuse();
            if (!records.empty()) {
                group->data = block_alloc(records.size(), "Scripts", 0);
                std::memcpy(block_bytes(group->data).data(), records.data(), records.size());
            }
            int64_t lengths = 0;
            for (int i = 0; i < h.member_count; ++i) {
                const uint16_t length = in_.u16();
                std::span<const uint8_t> bytes = in_.take(length);
                if (!in_.ok() || length < member_min_length || length > member_max_length) break;
                lengths += length;
                int32_t sub = -1;
                object_core* member = make_member(bytes, sub);
                members.push_back(member);
                member_sub_group.push_back(sub);
            }
            chain(*group, members);
            if (members.size() != size_t(h.member_count)) return refuse();
            if (84 + arrays + lengths != size) return refuse();
        }
        if (size == 84 && (h.record_count || h.member_count || h.sub_group_count)) return refuse();

        for (int i = 0; i < h.sub_group_count; ++i) {
            std::string sub_name;
            if (read_nul_string(in_, sub_name)) return refuse();
            if (names_model(sub_name)) {
                object_group* model = resolve_ ? resolve_(sub_name.c_str()) : nullptr;
                if (!model) {
                    // The scene that names the model is the file to mend.
                    fault_ = std::string(msgtree_lookup("ERROR_LOADING")) + " " + sub_name + " (named in " + file_ + ")";
                    return nullptr;
                }
                group->sub_groups.push_back(model);
                continue;
            }
            const int32_t sub_size = in_.i32();
            group_file_header sub_header;
            if (!in_.bytes(&sub_header, sizeof sub_header)) return refuse();
            group_ptr sub = read(sub_size, sub_header, depth + 1, sub_name);
            if (!sub) return nullptr;
            group->sub_groups.push_back(sub.release());
        }

        // A static member refers to its sub-group (the group of its model).
        for (size_t i = 0; i < members.size(); ++i) {
            if (!(members[i]->flags & object_placed)) continue;
            const int32_t sub = member_sub_group[i];
            if (sub < 0 || sub >= int32_t(group->sub_groups.size())) return refuse();
            members[i]->group = group->sub_groups[size_t(sub)]->handle;
        }
        return group;
    }

private:
    group_ptr refuse() {
        if (fault_.empty()) fault_ = std::string("Error Loading ") + file_;
        return nullptr;
    }

    // A whole static record: the member's bytes, zero past them, with every
    // reference slot cleared (a stored reference means nothing).
    static object_core* make_member(std::span<const uint8_t> bytes, int32_t& sub_group) {
        uint8_t image[sizeof(object_core)] = {};
        std::memcpy(image, bytes.data(), bytes.size());
        std::memcpy(&sub_group, image + member_group_offset, sizeof sub_group);
        auto* member = new object_core;
        core_read_image(image, record_layout::multiplayer, *member);
        return member;
    }

    // The members in file order make the group's statics.
    static void chain(object_group& group, const std::vector<object_core*>& members) {
        platform::handle32 next;
        for (size_t i = members.size(); i-- > 0;) {
            members[i]->next = next;
            next = head_handle(members[i]);
        }
        group.statics = next;
        group.object_count = int16_t(members.size());
    }

    byte_reader& in_;
    std::string file_;
    group_model_resolver resolve_;
    std::string fault_;
};

// Kinds whose static object takes the body's radius: planetary bodies and
// field sites.
bool radius_from_body(int kind) { return (kind >= 1 && kind <= 3) || kind == 10 || kind == 12; }

// Binds the group's statics to the region's locations; the fault of a
// location left without one (nothing changed then).
std::string bind_statics(object_group& group, region& r) {
    std::span<region_location> locations = region_locations(r);
    std::vector<object_core*> bound(locations.size(), nullptr);
    for (object_core* m = static_cast<object_core*>(head_resolve(group.statics)); m;
         m = static_cast<object_core*>(head_resolve(m->next))) {
        if (!(m->flags & object_placed)) continue;
        const int id = m->class_index;
        if (id < r.location_base || id >= location_id_limit) continue;
        // An id past the region's own locations stays unbound too.
        if (size_t(id - r.location_base) >= locations.size()) continue;
        bound[size_t(id - r.location_base)] = m;
    }
    for (size_t i = 0; i < locations.size(); ++i) {
        if (bound[i]) continue;
        const char* location = connect_string(locations[i].name);
        return std::string(r.name() ? r.name() : "") + " " + msgtree_lookup("SCRIPT_REGION_STATIC_ERR") + " " +
               (location ? location : "");
    }
    const platform::handle32 region_ref = region_handle(r.index);
    for (object_core* m = static_cast<object_core*>(head_resolve(group.statics)); m;
         m = static_cast<object_core*>(head_resolve(m->next)))
        if (m->flags & object_placed) m->region = region_ref;
    for (region_location& l : locations) {
        l.static_object = {};
        l.group_value = 0;
    }
    for (size_t i = 0; i < locations.size(); ++i) {
        object_core& m = *bound[i];
        region_location& l = locations[i];
        l.static_object = head_handle(&m);
        m.position = m.transform.origin;
        const object_group* model = group_from_handle(m.group);
        m.radius = radius_from_body(l.kind) ? l.body_radius * 1000000.0f : model ? model->radius : 0.0f;
    }
    return {};
}

}  // namespace

std::string group3dc_read(std::span<const uint8_t> image, const char* name, region* r, object_group*& out,
                          group_model_resolver resolve) {
    out = nullptr;
    byte_reader in(image);
    if (in.i32() != group_file_magic || !in.ok()) return {};
    std::string dropped;
    const std::string refused = std::string("Error Loading ") + (name ? name : "");
    if (read_nul_string(in, dropped)) return refused;
    const int32_t size = in.i32();
    group_file_header header;
    if (!in.bytes(&header, group_file_top_header)) return refused;
    group_reader reader(in, name, resolve);
    group_ptr group = reader.read(size, header, 0, name ? name : "");
    if (!group) return reader.fault();
    if (!r) return {};
    std::string fault = bind_statics(*group, *r);
    if (!fault.empty()) return fault;
    r->group = group->handle;
    out = group.release();
    group_link(out);
    return {};
}

object_group* group_load_3dc(const char* name, region* r, resource_entry* entry) {
    if (program_log && log_level > 3) log_printf("Loading group %s\n", name ? name : "");
    const int set = Gfx::primaryResourceSet();
    if (!entry && name) entry = resfs_find(set, name);
    const unsigned char* data = entry ? resfs_read(set, entry) : nullptr;
    const std::string missing = std::string(msgtree_lookup("SCRIPT_BAD_GROUP")) + " " + (name ? name : "");
    if (!data) fatal_exit(missing, 1);
    // The model groups the file names are loaded through the same read
    // buffer: the image is copied first.
    std::vector<uint8_t> copy(data, data + entry->size);
    object_group* group = nullptr;
    std::string fault = group3dc_read(copy, name, r, group, group_find_or_load);
    if (!fault.empty()) {
        log_printf("%s\n", fault.c_str());
        fatal_exit(fault, 1);
    }
    if (r && !group) fatal_exit(missing, 1);
    return group;
}

namespace {

// Writes any nesting: a file deeper than the reader takes is a fixture too.
bool write_group(byte_writer& out, const group_file_desc& g, size_t header_bytes) {
    if (g.records.size() > INT16_MAX || g.members.size() > INT16_MAX ||
        g.sub_groups.size() > INT16_MAX)
        return false;
    int64_t size = 84 + int64_t(g.records.size()) * 24 + int64_t(g.sub_groups.size()) * 4;
    std::vector<std::vector<uint8_t>> members;
    for (const group_member_desc& m : g.members) {
        std::vector<uint8_t> bytes = m.raw;
        if (bytes.empty()) {
            object_core record;
            record.flags = m.sub_group >= 0 ? object_placed : 0;
            // A static comes out of its file active: the save game keeps only
            // the statics whose life changed since.
            if (m.sub_group >= 0) record.life = life_active;
            record.class_index = m.location_id;
            record.transform = m.transform;
            record.position = m.transform.origin;
            bytes.assign(sizeof(object_core), 0);
            core_write_image(record, record_layout::multiplayer, bytes);
            std::memcpy(bytes.data() + member_group_offset, &m.sub_group, sizeof m.sub_group);
        }
        if (bytes.size() > UINT16_MAX) return false;
        size += int64_t(bytes.size());
        members.push_back(std::move(bytes));
    }
    if (size > INT32_MAX) return false;
    out.i32(int32_t(size));
    group_file_header h;
    h.record_count = int16_t(g.records.size());
    h.member_count = int16_t(g.members.size());
    h.sub_group_count = int16_t(g.sub_groups.size());
    std::memcpy(h.loader_fields, g.loader_fields.data(), sizeof h.loader_fields);
    h.centre[0] = g.centre.x;
    h.centre[1] = g.centre.y;
    h.centre[2] = g.centre.z;
    h.radius = g.radius;
    h.flags = g.flags;
    out.bytes(&h, header_bytes);
    if (size == 84) return true;
    for (const auto& record : g.records) out.bytes(record.data(), record.size());
    for (size_t i = 0; i < g.sub_groups.size(); ++i) out.i32(0);
    for (const std::vector<uint8_t>& m : members) {
        out.u16(uint16_t(m.size()));
        out.bytes(m.data(), m.size());
    }
    for (const group_file_desc& sub : g.sub_groups) {
        if (sub.name.size() > INT16_MAX) return false;
        out.nul_string(sub.name);
        if (names_model(sub.name)) continue;
        if (!write_group(out, sub, group_file_sub_header)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> group_file_bytes(const group_file_desc& group) {
    if (group.name.size() > INT16_MAX) return std::nullopt;
    byte_writer out;
    out.i32(group_file_magic);
    out.nul_string(group.name);
    if (!write_group(out, group, group_file_top_header)) return std::nullopt;
    return out.take();
}

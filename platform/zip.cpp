#include "platform/zip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <unordered_map>

#include "platform/files.h"

namespace platform {

namespace {

uint16_t get16(const char* p) {
    return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | static_cast<uint8_t>(p[1]) << 8);
}
uint32_t get32(const char* p) { return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16; }
uint64_t get64(const char* p) { return get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32; }

// One record of the central directory, where the raw date and time live:
// libzip only hands them out converted through the local time zone. The
// name stays in the directory's bytes (see central_directory::name).
struct cd_record {
    uint16_t dos_time = 0;
    uint16_t dos_date = 0;
    uint16_t name_length = 0;
    uint64_t name_at = 0;       // in the directory's bytes
    uint64_t size = 0;          // uncompressed
    bool size_known = false;    // false: a zip64 size this scan did not find
};

struct central_directory {
    std::string bytes;
    std::vector<cd_record> records;
    std::string_view name(const cd_record& r) const { return {bytes.data() + r.name_at, r.name_length}; }
};

// The uncompressed size of a central-directory record `r` (46 bytes, then
// the name, the extra fields and the comment): the 32-bit field, or the
// zip64 extra field's when that one is full.
bool record_size(const char* r, size_t name_len, size_t extra_len, uint64_t& size) {
    size = get32(r + 24);
    if (size != 0xffffffff) return true;
    const char* extra = r + 46 + name_len;
    for (size_t at = 0; at + 4 <= extra_len;) {
        const size_t id = get16(extra + at), length = get16(extra + at + 2);
        if (at + 4 + length > extra_len) return false;
        if (id == 0x0001 && length >= 8) {
            size = get64(extra + at + 4);
            return true;
        }
        at += 4 + length;
    }
    return false;
}

using read_at_fn = std::function<bool(uint64_t offset, size_t count, char* out)>;

// The central directory as the end record describes it, or nothing when any
// record runs past what the archive holds or the count claims more records
// than the directory's bytes could hold.
std::optional<central_directory> scan_central_directory(uint64_t archive_size, const read_at_fn& read_at) {
    constexpr size_t eocd_size = 22;
    if (archive_size < eocd_size) return std::nullopt;
    size_t tail_size = static_cast<size_t>(std::min<uint64_t>(archive_size, eocd_size + 65535));
    uint64_t tail_start = archive_size - tail_size;
    std::string tail(tail_size, '\0');
    if (!read_at(tail_start, tail_size, tail.data())) return std::nullopt;
    size_t eocd = std::string::npos;
    for (size_t i = tail_size - eocd_size + 1; i-- > 0;) {
        if (std::memcmp(tail.data() + i, "PK\5\6", 4) == 0) {
            eocd = i;
            break;
        }
    }
    if (eocd == std::string::npos) return std::nullopt;
    uint64_t count = get16(tail.data() + eocd + 10);
    uint64_t cd_size = get32(tail.data() + eocd + 12);
    uint64_t cd_offset = get32(tail.data() + eocd + 16);
    if (count == 0xffff || cd_size == 0xffffffff || cd_offset == 0xffffffff) {
        // zip64: a locator just before the end record points at the larger end record.
        uint64_t locator = tail_start + eocd;
        char buf[56];
        if (locator < 20 || !read_at(locator - 20, 20, buf) || std::memcmp(buf, "PK\6\7", 4) != 0)
            return std::nullopt;
        uint64_t eocd64 = get64(buf + 8);
        if (eocd64 > archive_size || archive_size - eocd64 < 56 || !read_at(eocd64, 56, buf) ||
            std::memcmp(buf, "PK\6\6", 4) != 0)
            return std::nullopt;
        count = get64(buf + 32);
        cd_size = get64(buf + 40);
        cd_offset = get64(buf + 48);
    }
    if (cd_offset > archive_size || cd_size > archive_size - cd_offset) return std::nullopt;
    // Every record takes at least 46 bytes: a count beyond that is a lie,
    // refused before anything is reserved for it.
    if (count > cd_size / 46) return std::nullopt;
    central_directory cd;
    cd.bytes.resize(static_cast<size_t>(cd_size));
    if (!read_at(cd_offset, cd.bytes.size(), cd.bytes.data())) return std::nullopt;

    cd.records.reserve(static_cast<size_t>(count));
    size_t pos = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (cd.bytes.size() - pos < 46 || std::memcmp(cd.bytes.data() + pos, "PK\1\2", 4) != 0) return std::nullopt;
        const char* r = cd.bytes.data() + pos;
        size_t name_len = get16(r + 28), extra_len = get16(r + 30), comment_len = get16(r + 32);
        size_t total = 46 + name_len + extra_len + comment_len;
        if (cd.bytes.size() - pos < total) return std::nullopt;
        cd_record record{get16(r + 12), get16(r + 14), static_cast<uint16_t>(name_len), pos + 46};
        record.size_known = record_size(r, name_len, extra_len, record.size);
        cd.records.push_back(record);
        pos += total;
    }
    return cd;
}

int64_t seconds_of(std::chrono::year_month_day date, int hour, int minute, int second) {
    return static_cast<int64_t>(std::chrono::sys_days(date).time_since_epoch().count()) * 86400 + hour * 3600 +
           minute * 60 + second;
}

void set_dos_stamp(zip_member& m, uint16_t dos_time, uint16_t dos_date) {
    std::chrono::year_month_day date{std::chrono::year(1980 + (dos_date >> 9)),
                                     std::chrono::month((dos_date >> 5) & 15), std::chrono::day(dos_date & 31)};
    int hour = dos_time >> 11, minute = (dos_time >> 5) & 63, second = (dos_time & 31) * 2;
    m.mtime_valid = date.ok() && hour < 24 && minute < 60 && second < 60;
    m.mtime = m.mtime_valid ? seconds_of(date, hour, minute, second) : 0;
}

// What libzip made of the stored fields through the local time zone, turned
// back into the fields. Used only when the directory could not be read here.
void set_stamp_from_local(zip_member& m, time_t t) {
    struct tm tm;
    if (!localtime_r(&t, &tm)) return;
    std::chrono::year_month_day date{std::chrono::year(tm.tm_year + 1900), std::chrono::month(tm.tm_mon + 1),
                                     std::chrono::day(tm.tm_mday)};
    m.mtime = seconds_of(date, tm.tm_hour, tm.tm_min, tm.tm_sec);
    m.mtime_valid = true;
}

std::string normalized(std::string_view name) {
    std::string out = lower_ascii(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

void set_error(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// libzip turns every member's stored date into a time with mktime as it
// reads the directory, and glibc's mktime, while TZ is unset, checks the
// zone file with a status call each time: 100,000 calls for as many members,
// a fifth of opening such an archive. TZ naming that same file (glibc's
// default, which it treats as unset even when the file is missing) lets
// glibc keep the zone it read; local time is what it was. Done as the
// program loads, before main and so before any thread could read or change
// the environment beside it (setenv is not safe then), and never over a TZ
// someone set.
[[maybe_unused]] const bool local_zone_named = [] {
    if (std::getenv("TZ")) return false;
    return ::setenv("TZ", ":/etc/localtime", 0) == 0;
}();

}  // namespace

struct zip_archive::impl {
    zip_t* archive = nullptr;
    std::string bytes;      // the archive itself when opened from bytes
    input_file file;        // the archive when opened from a file
    uint64_t size = 0;
    // Built by the first find: a set opened from the archive keeps its own
    // index and never asks, so its open need not copy and hash every name.
    std::unordered_map<std::string, size_t> by_name;
    bool by_name_built = false;

    ~impl() {
        if (archive) zip_discard(archive);
    }

    // Raw access to the archive's bytes for the directory scan.
    bool read_at(uint64_t offset, size_t count, char* out) const {
        if (offset > size || count > size - offset) return false;
        if (!file.is_open()) {
            std::memcpy(out, bytes.data() + offset, count);
            return true;
        }
        return file.read_at(offset, out, count);
    }
};

zip_archive::zip_archive(std::unique_ptr<impl> p) : impl_(std::move(p)) {}
zip_archive::~zip_archive() = default;

std::unique_ptr<zip_archive> zip_archive::open_file(std::string_view game_path, std::string* error) {
    auto p = std::make_unique<impl>();
    read_error why = read_error::none;
    p->file = input_file::open(resolve_path(game_path), &why);
    if (!p->file.is_open()) {
        set_error(error, why == read_error::not_regular ? "not a regular file" : "cannot be opened");
        return nullptr;
    }
    // libzip takes an empty file for a new, empty archive; here it is a damaged one.
    if (p->file.size() == 0) {
        set_error(error, "not a zip archive");
        return nullptr;
    }
    p->size = p->file.size();
    // libzip reads through a descriptor of its own on the same open file, so
    // it never opens the path again (which may since name something else).
    int fd = ::fcntl(p->file.descriptor(), F_DUPFD_CLOEXEC, 0);
    int code = 0;
    p->archive = fd >= 0 ? zip_fdopen(fd, ZIP_RDONLY, &code) : nullptr;
    if (!p->archive) {
        if (fd >= 0) ::close(fd);
        set_error(error, fd >= 0 ? error_text(code) : "cannot be opened");
        return nullptr;
    }
    std::unique_ptr<zip_archive> za(new zip_archive(std::move(p)));
    if (!za->load_directory(error)) return nullptr;
    return za;
}

std::unique_ptr<zip_archive> zip_archive::open_bytes(std::string bytes, std::string* error) {
    auto p = std::make_unique<impl>();
    p->bytes = std::move(bytes);
    p->size = p->bytes.size();
    if (p->bytes.empty()) {
        set_error(error, "not a zip archive");
        return nullptr;
    }
    zip_error_t zerr;
    zip_error_init(&zerr);
    zip_source_t* src = zip_source_buffer_create(p->bytes.data(), p->bytes.size(), 0, &zerr);
    if (src) {
        p->archive = zip_open_from_source(src, ZIP_RDONLY, &zerr);
        if (!p->archive) zip_source_free(src);
    }
    if (!p->archive) {
        set_error(error, zip_error_strerror(&zerr));
        zip_error_fini(&zerr);
        return nullptr;
    }
    zip_error_fini(&zerr);
    std::unique_ptr<zip_archive> za(new zip_archive(std::move(p)));
    if (!za->load_directory(error)) return nullptr;
    return za;
}

bool zip_archive::load_directory(std::string* error) {
    zip_int64_t count = zip_get_num_entries(impl_->archive, 0);
    if (count < 0) {
        set_error(error, "unreadable directory");
        return false;
    }
    auto records = scan_central_directory(impl_->size, [this](uint64_t offset, size_t n, char* out) {
        return impl_->read_at(offset, n, out);
    });
    // The raw stamps are used only when the directory read here is the one
    // libzip read; only then is libzip's local-time conversion undone member by member.
    bool raw_stamps = records && records->records.size() == static_cast<size_t>(count);
    std::vector<time_t> local_stamps;
    members_.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; raw_stamps && i < count; ++i) {
        const char* raw = zip_get_name(impl_->archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!raw || records->name(records->records[static_cast<size_t>(i)]) != raw) raw_stamps = false;
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_member m;
        // While the directory read here is libzip's, the name and size come
        // without zip_stat, whose date conversion asks the time zone (a
        // status call of /etc/localtime) for every member.
        const char* name = raw_stamps && records->records[static_cast<size_t>(i)].size_known
                               ? zip_get_name(impl_->archive, index, 0)
                               : nullptr;
        zip_stat_t st;
        zip_stat_init(&st);
        if (name) {
            m.name = name;
            m.size = records->records[static_cast<size_t>(i)].size;
            st.valid = 0;
        } else if (zip_stat_index(impl_->archive, index, 0, &st) != 0 || !st.name || !(st.valid & ZIP_STAT_SIZE)) {
            set_error(error, "damaged directory entry");
            return false;
        } else {
            m.name = st.name;
            m.size = st.size;
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(impl_->archive, static_cast<zip_uint64_t>(i), 0, &system,
                                             &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            uint32_t type = (attributes >> 16) & S_IFMT;
            m.is_regular = type == 0 || type == S_IFREG;
        }
        if (!raw_stamps) local_stamps.push_back((st.valid & ZIP_STAT_MTIME) ? st.mtime : time_t{-1});
        members_.push_back(std::move(m));
    }
    for (size_t i = 0; i < members_.size(); ++i) {
        if (raw_stamps)
            set_dos_stamp(members_[i], records->records[i].dos_time, records->records[i].dos_date);
        else if (local_stamps[i] != -1)
            set_stamp_from_local(members_[i], local_stamps[i]);
    }
    return true;
}

std::optional<size_t> zip_archive::find(std::string_view name) const {
    if (!impl_->by_name_built) {
        impl_->by_name.reserve(members_.size());
        for (size_t i = 0; i < members_.size(); ++i) impl_->by_name.emplace(normalized(members_[i].name), i);
        impl_->by_name_built = true;
    }
    auto it = impl_->by_name.find(normalized(name));
    if (it == impl_->by_name.end()) return std::nullopt;
    return it->second;
}

zip_read_status zip_archive::read(size_t index, void* out) {
    if (index >= members_.size()) return zip_read_status::failed;
    zip_file_t* file = zip_fopen_index(impl_->archive, index, 0);
    if (!file) return zip_read_status::failed;
    auto failure = [file] {
        bool crc = zip_error_code_zip(zip_file_get_error(file)) == ZIP_ER_CRC;
        zip_fclose(file);
        return crc ? zip_read_status::crc_failed : zip_read_status::failed;
    };
    uint64_t want = members_[index].size;
    uint64_t done = 0;
    char* dst = static_cast<char*>(out);
    while (done < want) {
        zip_int64_t n = zip_fread(file, dst + done, want - done);
        if (n < 0) return failure();
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
    }
    if (done != want) {
        zip_fclose(file);
        return zip_read_status::failed;
    }
    // The checksum is checked when the end of the data is reached, so read on
    // to the end; any byte more than the stored size is damage too.
    char extra;
    zip_int64_t n = zip_fread(file, &extra, 1);
    if (n < 0) return failure();
    if (zip_fclose(file) != 0 || n != 0) return zip_read_status::failed;
    return zip_read_status::ok;
}

}  // namespace platform

#pragma once
// Read-only zip archives. An archive is opened from a file or from bytes,
// lists its members, finds one by name (case and slash direction ignored) and
// reads one whole. Nothing here ever writes an archive the game opened, so a
// read-only install works.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct zip_member {
    std::string name;          // as the archive stores it
    uint64_t size = 0;         // uncompressed
    // The stored date and time taken as they are, without a time-zone change,
    // in seconds since 1970; 0 and not valid when the stored fields are no date.
    int64_t mtime = 0;
    bool mtime_valid = false;
    // False for a member that an archive made on Unix marks as a link, a
    // device, a FIFO or a folder: its bytes are no file's contents.
    bool is_regular = true;
};

enum class zip_read_status { ok, crc_failed, failed };

class zip_archive {
public:
    // Null, with the reason in `error` when given, when the archive cannot be
    // opened or its directory is damaged or truncated. A file is opened
    // without blocking and must be a regular file (a FIFO is refused at once).
    static std::unique_ptr<zip_archive> open_file(std::string_view game_path, std::string* error = nullptr);
    static std::unique_ptr<zip_archive> open_bytes(std::string bytes, std::string* error = nullptr);
    ~zip_archive();
    zip_archive(const zip_archive&) = delete;
    zip_archive& operator=(const zip_archive&) = delete;

    // In the archive's own order; a member's index is its position here.
    const std::vector<zip_member>& members() const { return members_; }
    // The first member whose name equals `name` without regard to case, '\'
    // and '/' taken alike.
    std::optional<size_t> find(std::string_view name) const;
    // Reads the whole member into `out`, which holds members()[index].size bytes.
    // crc_failed when the data does not match its stored checksum.
    zip_read_status read(size_t index, void* out);

private:
    struct impl;
    explicit zip_archive(std::unique_ptr<impl> p);
    bool load_directory(std::string* error);
    std::unique_ptr<impl> impl_;
    std::vector<zip_member> members_;
};

}  // namespace platform

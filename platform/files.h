#pragma once
// Files and folders by the game's own names. The game spells paths the way its
// original platform did: '\' separates folders and names match without regard
// to case. Every function here accepts such a path.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ascii.h"

namespace platform {

// The path on this system for a game path: '\' becomes '/', and each element
// that does not exist as spelled is matched without regard to case against its
// folder's entries (the first in byte order wins when several match). An element
// that matches nothing keeps its spelling, so a file about to be created gets
// the name the game gave it.
std::string resolve_path(std::string_view game_path);

// Why a read of a whole file, or an open, gave nothing.
enum class read_error { none, missing, not_regular, too_large, failed };

// The stdio stream of a game path, opened like fopen with `mode` ("r", "w",
// "a", each with "+", "b" or "t"), but without blocking and only onto a
// regular file: a FIFO, a device or a folder in its place is refused before
// anything waits on it or writes into it, and "w" empties the file only once
// it is known to be one. A refused file is reported (`report`) with its name;
// null then, with the reason in `why`.
FILE* open_file(std::string_view game_path, const char* mode, read_error* why = nullptr);

bool file_exists(std::string_view game_path);    // a regular file
bool folder_exists(std::string_view game_path);  // a folder
bool remove_file(std::string_view game_path);
bool make_folder(std::string_view game_path);     // with its parents; true when it exists after

// Moves a file like MoveFile does: fails, and changes nothing, when the target
// exists. One atomic rename, so a crash never leaves the file under both names;
// only where the file system refuses that rename, a link and an unlink.
bool move_file_no_replace(std::string_view from, std::string_view to);

// Before a file is created afresh ("w+"): a name that another name shares (a
// rotation cut short by a crash) is removed, so truncating it here cannot empty
// the file the other name still holds. False when the name is not a regular
// file (a FIFO would block the open, a device would take the writes).
bool prepare_fresh_file(std::string_view game_path);

// For the log: "does not exist", "is not a regular file", "is larger than N bytes", ...
std::string read_error_text(read_error why, uint64_t max_bytes);

// The whole file, or nothing. The file is opened without blocking and must be a
// regular file of at most `max_bytes` bytes: a FIFO, a device or a folder in
// its place is refused at once instead of hanging or filling memory. The buffer
// is sized from the file's length and filled in one read.
std::optional<std::string> read_whole_file(std::string_view game_path, uint64_t max_bytes,
                                           read_error* why = nullptr);

// A read buffer that keeps its memory from one read to the next and is never
// cleared before a read: a whole file read into it costs the read alone
// (fresh memory costs the kernel a cleared page each, every time). A large
// file is mapped instead, privately: its pages come straight from the page
// cache and are copied only where the holder writes to them, so the bytes are
// neither cleared nor copied first. The game's writers replace a file through
// a rename, never in place, so a mapped image stays the file as it was read.
constexpr uint64_t file_buffer_map_threshold = uint64_t{1} << 20;

class file_buffer {
public:
    file_buffer() = default;
    ~file_buffer();
    file_buffer(const file_buffer&) = delete;
    file_buffer& operator=(const file_buffer&) = delete;

    const char* data() const { return data_; }
    char* data() { return data_; }
    size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }
    bool mapped() const { return mapLength_ != 0; }
    // Room for `count` bytes (the contents are kept only up to the old size);
    // false when the memory cannot be had. A mapped image is copied into the
    // buffer's own memory first.
    bool reserve(size_t count);
    void resize_uncleared(size_t count) { size_ = count <= capacity_ ? count : size_; }
    // Bytes the buffer holds room for without growing.
    size_t capacity() const { return capacity_; }
    // The first `size` bytes of the open file `fd` mapped in place of the
    // contents; false (contents unchanged) when the system refuses the map.
    bool map_file(int fd, size_t size);
    // Drops a mapped image; the buffer's own memory stays for the next read.
    void unmap();
    // Gives the memory back.
    void release();

private:
    struct free_bytes {
        void operator()(char* p) const;
    };
    std::unique_ptr<char[], free_bytes> bytes_;
    char* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
    size_t heapCapacity_ = 0;  // of bytes_, kept while an image is mapped
    size_t mapLength_ = 0;
};

// read_whole_file into `out` (its earlier contents replaced); false with the
// reason as read_whole_file gives it.
bool read_whole_file(std::string_view game_path, uint64_t max_bytes, file_buffer& out, read_error* why = nullptr);

// A piece of a file that has just been read: where it landed and its length.
// Handed over in file order, every byte once, while it is still in the cache.
using landed_bytes = std::function<void(const char* bytes, size_t count)>;

// read_whole_file into `out`, handing the file's bytes to `landed` a piece
// at a time as they are read, so whatever works through them (a hash) runs
// inside the read, on bytes still in the cache, instead of over the whole
// image after it. A large file is mapped as above and its pieces are read
// once more through a small buffer of their own (the pointer is then not
// into `out`); a small one is read into the buffer piece by piece, fresh
// memory faulted in ahead on a thread of its own (page_prefill). A file that
// grows while it is read is read on, as far as the cap allows, when it is
// read into the buffer, and stops at the mapped length otherwise; one that
// shrinks fails. On a failure the pieces handed over so far are to be
// dropped: the buffer is left empty.
bool read_whole_file(std::string_view game_path, uint64_t max_bytes, file_buffer& out, const landed_bytes& landed,
                     read_error* why = nullptr);

// A regular file open for reading, opened the same way as read_whole_file.
// Closed with the object.
class input_file {
public:
    input_file() = default;
    // `os_path` is a path on this system (resolve_path already applied).
    static input_file open(const std::string& os_path, read_error* why = nullptr);
    ~input_file();
    input_file(input_file&& other) noexcept;
    input_file& operator=(input_file&& other) noexcept;

    bool is_open() const { return fd_ >= 0; }
    uint64_t size() const { return size_; }  // at the time of the open
    // Exactly `count` bytes from the current position; false on a short file or an error.
    bool read_exact(void* out, size_t count);
    // Up to `count` bytes: the count read, 0 at the end, -1 on an error.
    long read_some(void* out, size_t count);
    // Exactly `count` bytes at `offset`, without moving the position.
    bool read_at(uint64_t offset, void* out, size_t count) const;
    // Hands the descriptor over (the object no longer closes it).
    int release();
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    uint64_t size_ = 0;
};

// Writes a whole file through a temporary file beside it and a rename, so a
// crash leaves either the old file or the new one, never half of one. The new
// file keeps the old one's mode (and owner, where allowed); a symbolic link is
// followed, so its target is replaced and the link stays; the folder is synced
// after the rename. Temporaries of the same file that a killed writer left
// behind ("NAME.tmp-" and six characters) are removed; one that a live writer
// (another process saving the same file) still holds is left to it.
bool write_file_atomic(std::string_view game_path, std::string_view bytes);

// A large buffer that is about to be filled whole (a file read): asks for huge
// pages, so filling it takes a few hundred page faults instead of one per 4 KiB.
void advise_huge_pages(void* data, size_t size);

// A block of at least this size that is about to be filled or read whole is
// worth a page_prefill.
constexpr size_t page_prefill_threshold = size_t{4} << 20;

// Faults in the pages of a large block on a thread of its own, from the
// block's end back, while the caller works through it from the front.
// - For filling (a fresh block): the kernel clears every fresh page as it is
//   first touched, which on a virtual machine can cost more than the work
//   that fills the block. The pages are faulted in as a write would, without
//   writing, so the filling needs no care.
// - For reading (an image such as a mapped file, which nobody writes while
//   it is read): a virtual machine may trap the first touch of every page
//   even when the kernel has already mapped it. One byte of each page is
//   read, nothing written.
// On this thread that cost runs beside the work instead of inside it.
// Stopped, and waited for, at destruction; does nothing for a block smaller
// than page_prefill_threshold or where the system cannot fault pages in ahead.
class page_prefill {
public:
    enum class use { filling, reading };
    page_prefill(const void* data, size_t size, use how = use::filling);
    ~page_prefill();
    page_prefill(const page_prefill&) = delete;
    page_prefill& operator=(const page_prefill&) = delete;

private:
    struct worker;
    std::unique_ptr<worker> worker_;
};

// Lines about files that platform functions refuse (a profile that cannot be
// read, ...) go to this hook, which the program log installs; to standard
// error while it is null.
void set_report_hook(void (*hook)(const char* line));
void report(const char* line);

// The process's current folder.
std::string current_folder();

struct folder_entry {
    std::string name;     // as the folder spells it
    bool is_folder = false;
    bool is_link = false;  // a symbolic link (walks do not descend through them)
    bool is_regular = false;  // a regular file (or a link to one)
    uint64_t size = 0;
    int64_t mtime = 0;     // seconds since 1970
    bool has_status = false;  // size and time were read (list_folder always reads them)
};

// Size and time of a file (a symbolic link followed), as list_folder reads
// them; false when it cannot be read. `os_path` is a path on this system
// (resolve_path already applied).
bool file_status(const std::string& os_path, uint64_t* size, int64_t* mtime);
// Whether a file's group or other users may read it (false when it is missing).
bool file_readable_by_others(std::string_view game_path);

// The entries of one folder (without "." and ".."), in byte order of their names;
// empty when the folder cannot be read. One status call per entry (two for a
// symbolic link).
std::vector<folder_entry> list_folder(std::string_view game_path);
// The same with the kinds only (no size, no time): the folder's own listing
// answers them, so most entries need no status call at all.
std::vector<folder_entry> list_folder_kinds(std::string_view game_path);

// True when `name` matches the wildcard `pattern` ('*' any run, '?' one character),
// without regard to case. Matching backtracks, so "*.dds" matches "a.b.dds".
bool wildcard_match(std::string_view pattern, std::string_view name);

}  // namespace platform

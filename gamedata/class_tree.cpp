/*
 * Loads a binary table of classes that inherit from one another, checks it, and answers lookups by
 * id, object type, name and variable number. Loading parses into a local table, refuses
 * inheritance cycles, fills each abstract class's list of concrete descendants, and only then
 * replaces the shared table. Entries point at one another inside that table's storage, so it must
 * not be resized once references have been read. The graph walks leave their marks in the entries
 * themselves, so one walk has to finish before another starts.
 */
#include "gamedata/class_tree.h"

#include <cstring>

#include "core/core.h"
#include "gamedata/objdefs.h"

std::vector<class_entry> class_table;

namespace {

// The name of the file the table came from, for the messages of class_check.
std::string class_file_name = "objclass.dat";

// Lists and structures nest; a deeper file is refused rather than recursed into.
constexpr int max_var_depth = 64;
// A nameless record without parents or variables: length, id, parent count,
// object type and end marker.
constexpr size_t min_class_record = 5 * 2;

bool link_concrete(std::vector<class_entry>& table);
void log_concrete();

// Each graph walk takes a new mark, so no walk needs a visited set of its own.
uint32_t walk_epoch = 0;
uint32_t next_walk_mark() { return ++walk_epoch; }

// An entry read with a zero name length has a null name, which must not reach a std::string.
std::string quote_name(const class_entry& entry) { return entry.name ? entry.name.get() : ""; }

std::unique_ptr<char[]> copy_text(std::span<const uint8_t> text) {
    auto copy = std::make_unique<char[]>(text.size() + 1);
    std::memcpy(copy.get(), text.data(), text.size());
    copy[text.size()] = 0;
    return copy;
}

// Reads the image front to back into the caller's table. The bool steps return false once an error
// is set, and the caller passes that straight up, so the first fault is the one reported. On
// failure the table is left half filled and is for the caller to discard.
class class_parser {
public:
    class_parser(std::span<const uint8_t> image, const char* file_name, std::vector<class_entry>& table)
        : in_(image), file_name_(file_name), table_(table) {}

    bool parse();
    const std::string& error() const { return error_; }

private:
    bool fail(const std::string& what) {
        error_ = std::string("Error Loading ") + file_name_ + ": " + where_ + what;
        return false;
    }
    bool truncated() { return fail("the file ends early"); }
    bool text(int16_t length, std::unique_ptr<char[]>& out);
    bool class_ref(class_entry*& out);
    bool record(class_entry& entry);
    bool variable(class_var& var, int depth);
    bool refuse_cycles();

    byte_reader in_;
    const char* file_name_;
    std::vector<class_entry>& table_;
    std::string where_;
    std::string var_name_;  // "%s(%d)": class name and variable number
    std::string error_;
};

// L characters and a NUL; nothing at all for L = 0.
bool class_parser::text(int16_t length, std::unique_ptr<char[]>& out) {
    if (length < 0) return fail("a string has a negative length");
    if (length == 0) return true;
    // The stored length leaves out the NUL, so a length of 5 takes 6 bytes, and the last of them
    // must be zero.
    std::span<const uint8_t> bytes = in_.take(static_cast<size_t>(length) + 1);
    if (!in_.ok()) return truncated();
    if (bytes.back() != 0) return fail("a string lacks its closing NUL");
    out = copy_text(bytes.first(bytes.size() - 1));
    return true;
}

bool class_parser::class_ref(class_entry*& out) {
    uint16_t ref = in_.u16();
    if (!in_.ok()) return truncated();
    // References in the file count from 1, so 1 means the first record and 0 is refused. A
    // reference may point to a record that has not been read yet, because its slot already exists.
    if (ref < 1 || ref > table_.size())
        return fail("class reference " + std::to_string(ref) + " is outside 1.." + std::to_string(table_.size()));
    out = &table_[ref - 1u];
    return true;
}

bool class_parser::parse() {
    int16_t count = in_.i16();
    if (!in_.ok()) return truncated();
    if (count < 0) return fail("negative class count");
    // Dividing the bytes left by the 10-byte minimum bounds the count before anything is
    // allocated: with 25 bytes left, 2 classes may pass but 3 are refused.
    if (in_.remaining() / min_class_record < static_cast<size_t>(count))
        return fail(std::to_string(count) + " classes do not fit in the file");
    // The table gets its full size before the first record is read, so the addresses that
    // class_ref hands out stay valid while the later records are filled in.
    table_.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < table_.size(); ++i) {
        where_ = "class record " + std::to_string(i + 1) + ": ";
        if (!record(table_[i])) return false;
    }
    // The cycle check concerns the whole table, so its message must not carry the prefix of the
    // last record read.
    where_.clear();
    return refuse_cycles();
}

bool class_parser::record(class_entry& entry) {
    int16_t name_length = in_.i16();
    if (!in_.ok()) return truncated();
    if (!text(name_length, entry.name)) return false;
    entry.id = in_.i16();
    uint16_t parent_count = in_.u16();
    entry.object_type = in_.i16();
    if (!in_.ok()) return truncated();
    // Each parent takes two bytes, so a count that the rest of the file cannot hold is refused
    // before the vector grows.
    if (in_.remaining() / 2 < parent_count) return truncated();
    entry.parents.resize(parent_count);
    for (class_entry*& parent : entry.parents)
        if (!class_ref(parent)) return false;

    for (;;) {
        uint16_t number = in_.u16();
        if (!in_.ok()) return truncated();
        // The high bit marks the end of the variables, which leaves 0 to 32767 as usable variable
        // numbers.
        if (number & 0x8000) break;
        var_name_ = quote_name(entry) + "(" + std::to_string(number) + ")";
        class_var_node& node = entry.var_nodes.emplace_back();
        node.number = number;
        if (!variable(node.var, 0)) return false;
    }
    // The nodes are chained only after the last one has been added, so no link is taken while the
    // container may still grow.
    for (size_t i = 1; i < entry.var_nodes.size(); ++i) entry.var_nodes[i - 1].next = &entry.var_nodes[i];
    return true;
}

bool class_parser::variable(class_var& var, int depth) {
    var.tag = in_.u16();
    if (!in_.ok()) return truncated();
    switch (var.tag) {
    case class_var_number:
        // The 16 bits are read as signed: 0xFFFF becomes -1.
        var.value = static_cast<int16_t>(in_.u16());
        break;
    case class_var_list:
    case class_var_structure: {
        // A record's own variables are at depth 0, so 64 levels of lists and structures are
        // accepted. Another one inside the 64th is refused, though a plain value there is still
        // read.
        if (depth >= max_var_depth) return fail("class variable " + var_name_ + " nests too deeply");
        var.length = in_.u16();
        if (!in_.ok()) return truncated();
        // Elements are added as they are read, so a count the file cannot
        // hold never allocates more than the file's bytes can fill.
        for (uint16_t i = 0; i < var.length; ++i)
            if (!variable(var.elements.emplace_back(), depth + 1)) return false;
        break;
    }
    case class_var_enumeration:
        var.length = in_.u16();
        if (!in_.ok()) return truncated();
        if (in_.remaining() / 2 < var.length) return truncated();
        var.values.resize(var.length);
        for (int16_t& v : var.values) v = in_.i16();
        break;
    case class_var_integer:
        var.value = in_.i32();
        break;
    case class_var_string: {
        int16_t length = in_.i16();
        if (!in_.ok()) return truncated();
        if (!text(length, var.text)) return false;
        // The cast comes after text() has refused negative lengths. A length of zero passes and
        // leaves the text null.
        var.length = static_cast<uint16_t>(length);
        break;
    }
    case class_var_class:
        return class_ref(var.ref);
    default: {
        char message[400];
        std::snprintf(message, sizeof message, "Invalid class variable tag %d in %s\n", var.tag, var_name_.c_str());
        return fail(message);
    }
    }
    // The number, enumeration and integer cases do not check their last reads, so a file that ends
    // inside one of them is caught here.
    return in_.ok() || truncated();
}

// A class that is its own ancestor would send every walk up the tree round
// for ever: the file is refused.
bool class_parser::refuse_cycles() {
    // Depth-first search with an explicit stack, so a long chain of ancestors cannot exhaust the
    // call stack. Meeting a class that is still on the current path is a cycle, while meeting a
    // finished one is only shared ancestry. If record 1 has parent 2 and record 2 has parent 1,
    // the walk from record 1 reaches 2, finds 1 on the path and reports record 1.
    enum : uint8_t { unseen, on_path, done };
    std::vector<uint8_t> state(table_.size(), unseen);
    std::vector<std::pair<size_t, size_t>> path;  // class index, next parent to visit
    for (size_t root = 0; root < table_.size(); ++root) {
        if (state[root] != unseen) continue;
        state[root] = on_path;
        path.emplace_back(root, 0);
        while (!path.empty()) {
            auto& [index, next] = path.back();
            const class_entry& entry = table_[index];
            if (next == entry.parents.size()) {
                state[index] = done;
                path.pop_back();
                continue;
            }
            // The position is advanced before a parent is pushed, because emplace_back may move
            // the path's storage and leave index and next dangling. Subtracting the table's start
            // turns the parent pointer back into an index.
            size_t parent = static_cast<size_t>(entry.parents[next++] - table_.data());
            if (state[parent] == on_path)
                return fail("class record " + std::to_string(parent + 1) + " (\"" + quote_name(table_[parent]) +
                            "\") is its own ancestor");
            if (state[parent] == unseen) {
                state[parent] = on_path;
                path.emplace_back(parent, 0);
            }
        }
    }
    return true;
}

[[noreturn]] void out_of_range(int value, int max) {
    char message[120];
    std::snprintf(message, sizeof message, "Out of range class index %d, (max %d)\n", value, max);
    fatal_exit(message, 1);
}

}  // namespace

// Tests strict ancestry: a class does not derive from itself. A direct parent matches whether
// concrete or abstract, but the walk climbs on only through abstract parents, so whatever lies
// above a concrete parent is not found by that route. This is the same reach that link_concrete
// uses.
bool class_entry::derives_from(const class_entry* other) const {
    uint32_t mark = next_walk_mark();
    std::vector<const class_entry*> pending{this};
    while (!pending.empty()) {
        const class_entry* entry = pending.back();
        pending.pop_back();
        for (const class_entry* parent : entry->parents) {
            if (parent == other) return true;
            if (parent->is_abstract() && parent->walk_mark != mark) {
                parent->walk_mark = mark;
                pending.push_back(parent);
            }
        }
    }
    return false;
}

// Returns an empty string on success and otherwise the fault. The shared table and the remembered
// file name change only after parsing and linking have both succeeded, so a refused image leaves
// the previous table in place. A successful read destroys the old entries, and pointers to them
// must be dropped.
std::string class_read(std::span<const uint8_t> image, const char* file_name) {
    std::vector<class_entry> table;
    class_parser parser(image, file_name, table);
    if (!parser.parse()) return parser.error();
    if (!link_concrete(table))
        return std::string("Error Loading ") + file_name + ": the concrete subclass lists would hold more than " +
               std::to_string(class_concrete_total_cap) + " entries";
    // Moving the vector keeps its storage, so the links stay valid.
    class_table = std::move(table);
    class_file_name = file_name;
    log_concrete();
    return {};
}

void class_load(int set, const char* file_name) {
    if (!resource_read_or_exit(set, file_name, class_read)) fatal_exit(std::string("Failed to open ") + file_name, 1);
}

void class_load_buffer(std::span<const uint8_t> image, const char* file_name) {
    fatal_on_fault(class_read(image, file_name));
}

// Rebuilds the descendant lists of the current table. The old lists are cleared first, so calling
// this again does not duplicate entries.
void class_link_concrete() {
    if (link_concrete(class_table)) {
        log_concrete();
        return;
    }
    fatal_on_fault("Error Loading " + class_file_name + ": the concrete subclass lists would hold more than " +
                   std::to_string(class_concrete_total_cap) + " entries");
}

namespace {

// A concrete class X is a concrete descendant of every abstract class that it
// derives from: the parents of X and of the abstract classes reachable from X
// through abstract parents only. One walk per concrete class finds them all,
// and taking X in table order keeps every list in table order. The walks stop
// (false, every list emptied) once the lists together pass the cap.
bool link_concrete(std::vector<class_entry>& table) {
    for (class_entry& entry : table) entry.concrete.clear();
    size_t total = 0;
    for (class_entry& x : table) {
        if (x.is_abstract() || x.parents.empty()) continue;
        // A fresh mark for each concrete class lets the same abstract parent collect many classes
        // but each one once. If X has parents A and B that both derive from R, all abstract, then
        // R is reached twice and lists X a single time.
        uint32_t mark = next_walk_mark();
        std::vector<class_entry*> pending{&x};
        while (!pending.empty()) {
            class_entry* entry = pending.back();
            pending.pop_back();
            for (class_entry* parent : entry->parents) {
                if (parent->walk_mark == mark || !parent->is_abstract()) continue;
                // The count runs over all lists together, and a total equal to the cap is still
                // accepted.
                if (++total > class_concrete_total_cap) {
                    // Swapping with an empty vector gives the memory back, which clear() would not
                    // be bound to do.
                    for (class_entry& e : table) std::vector<class_entry*>().swap(e.concrete);
                    return false;
                }
                parent->walk_mark = mark;
                parent->concrete.push_back(&x);
                pending.push_back(parent);
            }
        }
    }
    return true;
}

void log_concrete() {
    // Leaves early so that no names are copied when nothing would be written.
    if (!program_log || log_level <= 3) return;
    for (const class_entry& entry : class_table) {
        if (!entry.is_abstract()) continue;
        std::string name = quote_name(entry);
        if (entry.concrete.empty()) {
            log_printf("abstract class %s (%d) has no concrete subclasses\n", name.c_str(), entry.id);
            continue;
        }
        log_printf("abstract class %s (%d) has %d concrete subclass%s:\n", name.c_str(), entry.id,
                   static_cast<int>(entry.concrete.size()), entry.concrete.size() == 1 ? "" : "es");
        for (const class_entry* sub : entry.concrete)
            log_printf("%s (id = %d)\n", quote_name(*sub).c_str(), sub->id);
    }
}

}  // namespace

void class_check() {
    for (const class_entry& entry : class_table) {
        if (entry.is_abstract()) continue;
        // Definition 0 is refused along with negative numbers, so a concrete class must name one
        // from 1 to objdef_count - 1. Abstract classes are exempt.
        if (entry.object_type > 0 && entry.object_type < objdef_count) continue;
        fatal_on_fault("Error Loading " + class_file_name + ": class \"" + quote_name(entry) + "\" (" +
                       std::to_string(entry.id) + ") is built from object definition " +
                       std::to_string(entry.object_type) + ", not one of the " + std::to_string(objdef_count) +
                       " definitions");
    }
}

// A linear search in table order: when two classes share an id the earlier one is returned, and
// null means none matched.
class_entry* class_lookup_by_id(int id) {
    for (class_entry& entry : class_table)
        if (entry.id == id) return &entry;
    return nullptr;
}

class_entry* class_lookup_by_type(int object_type) {
    for (class_entry& entry : class_table)
        if (entry.object_type == object_type) return &entry;
    return nullptr;
}

// Compares without regard to ASCII case and reads a space in the wanted name as an underscore, so
// "Star Base" finds "STAR_BASE". The stored name is not converted in this way. Nameless entries
// are skipped, and a null name gives null.
class_entry* class_lookup_by_name(const char* name) {
    if (!name) return nullptr;
    size_t length = std::strlen(name);
    for (class_entry& entry : class_table) {
        if (!entry.name || std::strlen(entry.name.get()) != length) continue;
        size_t i = 0;
        while (i < length && platform::lower_ascii(name[i] == ' ' ? '_' : name[i]) == platform::lower_ascii(entry.name[i])) ++i;
        if (i == length) return &entry;
    }
    return nullptr;
}

// Ends the program instead of returning null. The lookup comes first because an id is not a table
// position: with 10 classes, id 500 is still found if a class carries it. The count only decides
// which message a failed lookup gives.
class_entry* class_find_by_id(int id) {
    if (class_entry* entry = class_lookup_by_id(id)) return entry;
    int count = static_cast<int>(class_table.size());
    if (id >= count) out_of_range(id, count);
    char message[80];
    std::snprintf(message, sizeof message, "No class found for %d\n", id);
    fatal_exit(message, 1);
}

class_entry* class_find_by_type(int object_type) {
    if (class_entry* entry = class_lookup_by_type(object_type)) return entry;
    // This check must come before the message is built, since the message indexes
    // object_class_list with the same number.
    if (object_type < 0 || object_type >= objdef_count) out_of_range(object_type, objdef_count);
    std::string message = "No class found for " + std::to_string(object_type) + "(" +
                          object_class_list[static_cast<size_t>(object_type)].name + ")\n";
    fatal_exit(message, 1);
}

class_entry* class_find_by_name(const char* name) {
    if (class_entry* entry = class_lookup_by_name(name)) return entry;
    fatal_exit(std::string("No class found for ") + (name ? name : "") + "\n", 1);
}

const class_var& class_var_list_item(const class_var& list, int i) {
    // A variable that is not a list or structure has no elements, so any index into it ends the
    // program here as well.
    if (i < 0 || static_cast<size_t>(i) >= list.elements.size()) fatal_exit("Bounds overflow in Class list reference", -1);
    return list.elements[static_cast<size_t>(i)];
}

const class_var& class_var_element(const class_var& structure, int i) {
    if (i < 0 || static_cast<size_t>(i) >= structure.elements.size())
        fatal_exit("Element overflow in Class structure reference", -1);
    return structure.elements[static_cast<size_t>(i)];
}

// Depth first, parents in order: a stack that takes each class's parents in
// reverse visits them in the order of a recursive search. A class met again
// was searched through already (the tree has no cycles), so it is skipped:
// the first match is the recursive search's, without its repeated visits.
const class_var_node* class_find_var(const class_entry* entry, int number) {
    if (!entry) return nullptr;
    uint32_t mark = next_walk_mark();
    std::vector<const class_entry*> pending{entry};
    while (!pending.empty()) {
        const class_entry* c = pending.back();
        pending.pop_back();
        // A class is marked when it is popped, not when it is pushed, so it may wait on the stack
        // twice. Let X have parents A, C, B and A have parent B. The recursive order is X, A, B,
        // C, and marking on push would leave B until after C.
        if (c->walk_mark == mark) continue;
        c->walk_mark = mark;
        // A class's own variables are searched before those of its parents, so a number set in the
        // class overrides an inherited one.
        for (const class_var_node* node = c->vars(); node; node = node->next)
            if (node->number == number) return node;
        for (auto it = c->parents.rbegin(); it != c->parents.rend(); ++it)
            if ((*it)->walk_mark != mark) pending.push_back(*it);
    }
    return nullptr;
}

// Takes a zero-based table position, not a class id. A concrete class gives its own object type.
// An abstract one gives that of a randomly picked concrete descendant: a random value of 7 with 3
// descendants picks position 1. Only the abstract case draws from crt::rand, so the kind of class
// affects the later random sequence.
int class_pick_concrete_type(int index) {
    int count = static_cast<int>(class_table.size());
    if (index < 0 || index >= count) out_of_range(index, count);
    const class_entry& entry = class_table[static_cast<size_t>(index)];
    if (!entry.is_abstract()) return entry.object_type;
    if (entry.concrete.empty())
        fatal_exit("Create \"" + quote_name(entry) + "\" failed - no concreate sub-classes", -1);
    return entry.concrete[static_cast<size_t>(crt::rand()) % entry.concrete.size()]->object_type;
}

// Destroys the entries, so pointers obtained from the lookups, and the variables reached through
// them, are invalid afterwards.
void class_free_all() { class_table.clear(); }

#pragma once
// The object class tree (objclass.dat): every class has a name, an id, the
// object definition its objects are built from (0 for an abstract class), any
// number of parents and numbered, typed class variables. Read once at
// start-up, read-only until shutdown.
//
// objclass.dat, little-endian: int16 class count N, then N class records; the
// record's 1-based position is its class index. A record: int16 name length L
// and, when L is not 0, L characters and a NUL; u16 id; u16 parent count P;
// u16 object type; P u16 1-based parent indexes; variables (a u16 number below
// 0x8000 and an encoding each) up to a u16 with bit 0x8000 set. An encoding is
// a u16 tag and its value: 1 a u16; 2 list and 4 structure: u16 count K and K
// encodings; 3 enumeration: u16 count K and K u16 values; 5 an int32; 6 a
// string (int16 L, then L characters and a NUL when L is not 0); 7 a u16
// 1-based class index.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct class_entry;

enum : uint16_t {
    class_var_number = 1,
    class_var_list = 2,
    class_var_enumeration = 3,
    class_var_structure = 4,
    class_var_integer = 5,
    class_var_string = 6,
    class_var_class = 7,
};

struct class_var {
    uint16_t tag = 0;     // 1..7
    uint16_t length = 0;  // element count (tags 2, 3, 4), string length (tag 6), else 0
    int32_t value = 0;    // tag 1 (the 16-bit value, sign-extended) and tag 5
    std::vector<class_var> elements;  // tags 2 and 4
    std::vector<int16_t> values;      // tag 3
    std::unique_ptr<char[]> text;     // tag 6, null when the length is 0
    class_entry* ref = nullptr;       // tag 7, not owned
};

struct class_var_node {
    class_var_node* next = nullptr;  // the class's next variable, in file order
    uint16_t number = 0;
    class_var var;
};

struct class_entry {
    std::unique_ptr<char[]> name;  // null when the class has no name
    int16_t id = 0;
    int16_t object_type = 0;  // object-definition number; 0 = abstract
    std::vector<class_entry*> parents;
    std::vector<class_entry*> concrete;  // abstract classes: the concrete descendants, in table order
    std::vector<class_var_node> var_nodes;  // owns the variable list
    mutable uint32_t walk_mark = 0;          // the graph walks' visited mark

    uint16_t parent_count() const { return static_cast<uint16_t>(parents.size()); }
    uint16_t concrete_count() const { return static_cast<uint16_t>(concrete.size()); }
    bool is_abstract() const { return object_type == 0; }
    // Head of the variable list, null when the class has none.
    const class_var_node* vars() const { return var_nodes.empty() ? nullptr : &var_nodes.front(); }
    // True when `other` is a parent, or an abstract parent derives from it
    // (concrete parents are not passed through).
    bool derives_from(const class_entry* other) const;
};

// The classes in file order: class index i (0-based) is record i + 1.
extern std::vector<class_entry> class_table;

// Reads the tree from a file image into class_table and links the concrete
// descendants; the file name is only for the messages. Returns an empty text
// on success, else the text that names the fault (the table is then left as
// it was). A variable tag outside 1..7, a reference outside 1..N, a cycle of
// parents and concrete-descendant lists past class_concrete_total_cap are faults.
std::string class_read(std::span<const uint8_t> image, const char* file_name);

// Reads `file_name` from resource set `set` (the game-data set at start-up).
// A file the set lacks ("Failed to open %s") or a bad file ends the program
// (exit code 1) through the fatal path.
void class_load(int set, const char* file_name);

// class_read that ends the program (exit code 1) through the fatal path on a
// bad file.
void class_load_buffer(std::span<const uint8_t> image, const char* file_name);

// The most entries all concrete-descendant lists together may hold. A real
// class tree has a few per class; a file whose lists would pass this (a deep
// chain of abstract classes, each with the same concrete leaves below) is
// refused instead of taking gigabytes.
inline constexpr size_t class_concrete_total_cap = 1u << 20;

// Fills the concrete-descendant lists and, above log level 3, logs them.
void class_link_concrete();

// Start-up check after the object definitions are read: every concrete class
// must name one of them (the objects of a class are built from that
// definition). A class that does not ends the program (exit code 1).
void class_check();

// The lookups. Each ends the program through the fatal path when nothing is
// found (exit code 1).
class_entry* class_find_by_id(int id);
class_entry* class_find_by_type(int object_type);
// Without regard to case, every blank of `name` taken as an underscore.
class_entry* class_find_by_name(const char* name);

// The same lookups without the fatal end: null when nothing is found.
class_entry* class_lookup_by_id(int id);
class_entry* class_lookup_by_type(int object_type);
class_entry* class_lookup_by_name(const char* name);

// Element i of a list (tag 2) or a structure (tag 4); an index past the
// elements ends the program (exit code -1).
const class_var& class_var_list_item(const class_var& list, int i);
const class_var& class_var_element(const class_var& structure, int i);

// The first variable of that number in the class's own list, else in each
// parent in order, depth first; null when none has it.
const class_var_node* class_find_var(const class_entry* entry, int number);

// The object type to create for class index `index` (0-based): its own for a
// concrete class, else one of its concrete descendants drawn at random. An
// abstract class without any ends the program (exit code -1).
int class_pick_concrete_type(int index);

// Empties the table (shutdown); nothing happens when it was never loaded.
void class_free_all();

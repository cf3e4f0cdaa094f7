#pragma once
// Builds objclass.dat from in-memory class descriptions: the exact bytes that
// class_read takes. Used by the tests and the demo data builder.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gamedata/class_tree.h"

struct class_var_desc {
    uint16_t tag = class_var_number;
    int32_t value = 0;  // tag 1 (written as 16 bits), tag 5, tag 7 (a 1-based class index)
    std::vector<class_var_desc> elements;  // tags 2 and 4
    std::vector<int16_t> values;           // tag 3
    std::string text;                      // tag 6

    static class_var_desc number(int16_t v);
    static class_var_desc list(std::vector<class_var_desc> elements);
    static class_var_desc enumeration(std::vector<int16_t> values);
    static class_var_desc structure(std::vector<class_var_desc> elements);
    static class_var_desc integer(int32_t v);
    static class_var_desc string(std::string text);
    static class_var_desc class_ref(uint16_t index);
};

struct class_desc {
    std::string name;  // empty: a class without a name
    int16_t id = 0;
    int16_t object_type = 0;        // 0: abstract
    std::vector<uint16_t> parents = {};  // 1-based class indexes
    std::vector<std::pair<uint16_t, class_var_desc>> vars = {};  // variable number (below 0x8000) and value
};

// Nothing when the description does not fit the format (more than 32,767
// classes or texts of more than 32,767 characters, more than 65,535 parents or
// elements, a variable number with bit 0x8000). A tag outside 1..7 is written
// alone, so a test can make a file that the reader must refuse.
std::optional<std::vector<uint8_t>> class_file_bytes(std::span<const class_desc> classes);

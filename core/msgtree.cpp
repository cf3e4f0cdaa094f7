#include "core/msgtree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/log.h"
#include "platform/platform.h"

text_node* text_table = nullptr;
int msgtree_language = -1;

namespace {

const char* const language_files[] = {"LANGUAGE.LNG", "GERMAN.LNG", "FRENCH.LNG", "SPANISH.LNG", "ITALIAN.LNG",
                                      "RUSSIAN.LNG",  "LANG6.LNG",  "LANG7.LNG",  "LANG8.LNG",   "LANG9.LNG"};

// A logical line holds at most this many characters; the bytes after it begin
// the next logical line.
constexpr size_t language_max_line = 1023;

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// Drops a '{' ... '}' block whose '{' was just read. Braces nest; a line end
// inside the block closes it and is dropped with it. False when the file ends
// inside the block, which ends reading.
bool skip_braces(std::string_view bytes, size_t& pos) {
    int depth = 1;
    while (pos < bytes.size()) {
        char c = bytes[pos++];
        if (is_line_end(c)) return true;
        if (c == '{') ++depth;
        if (c == '}' && --depth == 0) return true;
    }
    return false;
}

// One logical line into `line`. False at the end of the file: a line that the
// end cuts off without a line end is not used.
bool msgtree_read_line(std::string_view bytes, size_t& pos, std::string& line) {
    line.clear();
    while (pos < bytes.size()) {
        char c = bytes[pos++];
        if (is_line_end(c) || c == '\0') return true;
        // A backslash before a line end joins the next line; with CR LF ends
        // only the CR is taken, so there the LF still ends the line.
        if (c == '\\' && pos < bytes.size() && is_line_end(bytes[pos])) {
            ++pos;
            continue;
        }
        if (c == '{') {
            if (!skip_braces(bytes, pos)) return false;
            continue;
        }
        line.push_back(c);
        if (line.size() == language_max_line) return true;
    }
    return false;
}

bool is_delimiter(char c, std::string_view key) {
    switch (c) {
    case '"': case '\'': case '/': case '\\': case '`': return true;
    // MENU_ texts carry a title and rows separated by bars.
    case '|': return key.substr(0, 5) != "MENU_";
    default: return false;
    }
}

// The text of a line whose key is `key`, starting at its first character.
std::string cut_text(std::string_view rest, std::string_view key) {
    char first = rest.front();
    if (is_delimiter(first, key)) {
        rest.remove_prefix(1);
        return std::string(rest.substr(0, rest.find(first)));
    }
    size_t end = rest.size();
    while (end > 1 && (rest[end - 1] == ' ' || rest[end - 1] == '\t')) --end;
    return std::string(rest.substr(0, end));
}

text_node* new_node(std::string_view key) {
    text_node* node = new (std::nothrow) text_node;
    if (!node) memory_allocation_failed("Msgtree", __LINE__);
    if (node) node->key = key;
    return node;
}

// The entries of a tree in ascending key order.
void msgtree_flatten(text_node* root, std::vector<text_node*>& out) {
    while (root) {
        msgtree_flatten(root->less, out);
        out.push_back(root);
        root = root->greater;
    }
}

// The tree over nodes[first, first + n), all sorted by key.
text_node* msgtree_balance(const std::vector<text_node*>& nodes, size_t first, size_t n) {
    if (n == 0) return nullptr;
    size_t root_at = n == 3 ? 1 : (n - 2) / 2;
    if (n == 1) root_at = 0;
    text_node* root = nodes[first + root_at];
    root->greater = msgtree_balance(nodes, first + root_at + 1, n - root_at - 1);
    root->less = msgtree_balance(nodes, first, root_at);
    return root;
}

void msgtree_free_nodes(text_node* root) {
    while (root) {
        msgtree_free_nodes(root->less);
        text_node* next = root->greater;
        delete root;
        root = next;
    }
}

bool key_less(const text_node* a, const text_node* b) { return a->key < b->key; }

// Keys of the merge index, hashed and compared without regard to case. The
// views point into the nodes' own keys, which never change once made.
struct folded_hash {
    size_t operator()(std::string_view key) const {
        size_t h = 14695981039346656037ull;
        for (char c : key) h = (h ^ static_cast<unsigned char>(platform::lower_ascii(c))) * 1099511628211ull;
        return h;
    }
};
struct folded_equal {
    bool operator()(std::string_view a, std::string_view b) const { return platform::equal_nocase(a, b); }
};
using merge_index = std::unordered_map<std::string_view, text_node*, folded_hash, folded_equal>;

}  // namespace

void msgtree_reset() { msgtree_free(); }

void msgtree_free() {
    msgtree_free_nodes(text_table);
    text_table = nullptr;
    msgtree_language = -1;
}

void msgtree_read_buffer(std::string_view bytes) {
    std::vector<text_node*> nodes;
    msgtree_flatten(text_table, nodes);
    // Keys merge without regard to case. The index keeps loading linear in the
    // number of keys, where a search of the sorted list from its head would not.
    merge_index by_folded_key;
    by_folded_key.reserve(nodes.size() + static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    for (text_node* node : nodes) by_folded_key.emplace(node->key, node);

    std::vector<text_node*> added;
    std::string line;
    size_t pos = 0;
    while (msgtree_read_line(bytes, pos, line)) {
        if (line.empty() || line[0] == '\t' || line[0] == ' ' || line[0] == '#') continue;
        size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;  // a key without text
        size_t text_at = line.find_first_not_of(" \t", blank);
        if (text_at == std::string::npos) continue;

        std::string_view key(line.data(), blank);
        text_node* node;
        if (auto found = by_folded_key.find(key); found != by_folded_key.end()) {
            node = found->second;
        } else {
            node = new_node(key);
            if (!node) continue;
            by_folded_key.emplace(node->key, node);
            added.push_back(node);
        }
        node->text = cut_text(std::string_view(line).substr(text_at), node->key);
    }

    std::sort(added.begin(), added.end(), key_less);
    std::vector<text_node*> merged;
    merged.reserve(nodes.size() + added.size());
    std::merge(nodes.begin(), nodes.end(), added.begin(), added.end(), std::back_inserter(merged), key_less);
    text_table = msgtree_balance(merged, 0, merged.size());
}

int msgtree_read_file(std::string_view file_name) {
    platform::read_error why = platform::read_error::none;
    std::optional<std::string> bytes = platform::read_whole_file(file_name, language_file_cap, &why);
    if (!bytes) {
        if (why != platform::read_error::missing)
            log_printf("Language file %.*s %s\n", static_cast<int>(file_name.size()), file_name.data(),
                       platform::read_error_text(why, language_file_cap).c_str());
        return 1;
    }
    msgtree_read_buffer(*bytes);
    return 0;
}

void msgtree_load_language(int index) {
    if (index == msgtree_language) return;
    const char* file_name = (index >= 0 && index < 10) ? language_files[index] : language_files[0];
    if (msgtree_read_file(file_name) != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Cannot load %s", file_name);
        fatal_error(text);
        std::exit(-1);
    }
    msgtree_language = index;
}

const char* msgtree_lookup(const char* key) {
    if (!key) return key;
    const text_node* node = text_table;
    while (node) {
        int order = std::strcmp(key, node->key.c_str());
        if (order == 0) return node->text.c_str();
        node = order < 0 ? node->less : node->greater;
    }
    return key;
}

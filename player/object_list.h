#pragma once
// The small list of the command state: crew messages, given advisories, the
// ship's locations and each location's contents. A doubly linked list of
// item pointers with a cursor; it owns its nodes and, unless not_owner is
// set, its items (deleted when removed or when the list is emptied).
#include <cstdint>
#include <new>

#include "core/core.h"

template <typename T>
class object_list {
public:
    struct node {
        T* item;
        node* next;
        node* prev;
    };

    object_list() = default;
    explicit object_list(bool not_owner) { init(not_owner); }
    ~object_list() { release(); }
    object_list(const object_list&) = delete;
    object_list& operator=(const object_list&) = delete;

    // Every field zero (the nodes are not freed: only for a list that was never used).
    void clear() {
        head_ = cursor_ = nullptr;
        count_ = 0;
        not_owner_ = 0;
    }
    // An empty list with that flag.
    void init(bool not_owner) {
        release();
        not_owner_ = not_owner ? 1 : 0;
    }

    // New node at the tail; the cursor moves to it.
    void append(T* item) {
        node* n = make_node(item);
        if (!head_) {
            head_ = n;
        } else {
            node* last = head_;
            while (last->next) last = last->next;
            last->next = n;
            n->prev = last;
        }
        cursor_ = n;
        ++count_;
    }
    // New node at the head; the cursor stays (an empty list: as append).
    void prepend(T* item) {
        if (!head_) {
            append(item);
            return;
        }
        node* n = make_node(item);
        n->next = head_;
        head_->prev = n;
        head_ = n;
        ++count_;
    }

    void rewind() { cursor_ = head_; }
    // The cursor's item; null when the cursor is at the end.
    T* current() const { return cursor_ ? cursor_->item : nullptr; }
    bool at_end() const { return cursor_ == nullptr; }
    // Cursor to the next node (to the head from the end); that node's item or null.
    T* advance() {
        cursor_ = cursor_ ? cursor_->next : head_;
        return current();
    }
    int16_t count() const { return count_; }
    bool not_owner() const { return not_owner_ != 0; }
    // Item of the i-th node from the head; null past the end or for i < 0.
    T* item_at(int i) const {
        if (i < 0) return nullptr;
        for (node* n = head_; n; n = n->next)
            if (i-- == 0) return n->item;
        return nullptr;
    }

    // Unlinks the first node holding item (deleting the item unless
    // not_owner); an item not in the list changes nothing. True when found.
    bool remove(T* item) {
        for (node* n = head_; n; n = n->next)
            if (n->item == item) {
                unlink(n);
                return true;
            }
        return false;
    }
    // The same for the cursor's node; the cursor moves to the next node.
    void remove_current() {
        if (cursor_) unlink(cursor_);
    }

    // Frees every node and, unless not_owner, destroys every item (through
    // its virtual destructor where T has one). Count 0, cursor null.
    void release() {
        node* n = head_;
        while (n) {
            node* next = n->next;
            if (!not_owner_) delete n->item;
            delete n;
            n = next;
        }
        head_ = cursor_ = nullptr;
        count_ = 0;
    }

    template <typename F>
    void for_each(F&& f) const {
        for (node* n = head_; n; n = n->next) f(n->item);
    }

private:
    static node* make_node(T* item) {
        node* n = new (std::nothrow) node{item, nullptr, nullptr};
        if (!n) memory_allocation_failed("object_list", __LINE__);
        return n;
    }
    void unlink(node* n) {
        if (n->prev) n->prev->next = n->next;
        else head_ = n->next;
        if (n->next) n->next->prev = n->prev;
        if (cursor_ == n) cursor_ = n->next;
        if (!not_owner_) delete n->item;
        delete n;
        --count_;
    }

    node* head_ = nullptr;
    node* cursor_ = nullptr;
    int16_t count_ = 0;
    uint8_t not_owner_ = 0;
};

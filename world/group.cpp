/*
 * Creates, lists and frees object groups. A new group has a handle but no place in the list until
 * `group_link` puts it at the newest end and sets `group_linked`. That flag decides who may free
 * it: `group_free` turns listed groups away, while `group_flush_one` unlinks one and destroys it.
 * Both ways end in `destroy`, which goes down through unlisted sub-groups.
 */
#include "world/group.h"

#include <new>

#include "core/core.h"
#include "dynamics/dynamics.h"
#include "render/render.h"

object_group* group_list_newest = nullptr;
object_group* group_list_oldest = nullptr;

object_group* group_create(std::string name) {
    auto* group = new (std::nothrow) object_group;
    if (!group) {
        memory_allocation_failed("Group", 796);
        return nullptr;
    }
    group->name = std::move(name);
    group->handle = group_handles().insert(group);
    return group;
}

object_group* group_from_handle(platform::handle32 h) { return group_handles().resolve(h); }

void group_add_static(object_group& group, object_core* member) {
    if (!member) return;
    member->flags |= object_placed;
    // Overwrites `next`, so the member must not be in another object list; adding A, then B leaves
    // B, A.
    member->next = group.statics;
    group.statics = head_handle(member);
    ++group.object_count;
}

void group_link(object_group* group) {
    if (!group || (group->flags & group_linked)) return;
    group->older = group_list_newest;
    group->newer = nullptr;
    if (group_list_newest) group_list_newest->newer = group;
    else group_list_oldest = group;
    group_list_newest = group;
    group->flags |= group_linked;
}

namespace {

// The group owns its statics: each record goes with its model instance.
void free_statics(object_group& group) {
    platform::handle32 h = group.statics;
    group.statics = {};
    while (object_head* head = head_resolve(h)) {
        auto* member = static_cast<object_core*>(head);
        // Read before the delete, because the link lives in the member.
        h = member->next;
        delete member;
    }
}

// Everything but the list links: unlisted sub-groups, statics, data,
// attachments, model, name and the record.
void destroy(object_group* group) {
    // Runs before the model is released, since a sub-group's model node is still read for its
    // parent. Listed sub-groups survive the call.
    for (object_group* sub : group->sub_groups) {
        if (sub != group) group_free(sub);
    }
    group->sub_groups.clear();
    free_statics(*group);
    block_free(group->data);
    group->extras.clear();
    group->animation.reset();
    if (zrModel* model = model_handles().resolve(group->model)) {
        model_handles().erase(group->model);
        // A sub-object goes with the tree it belongs to.
        if (model_release && !model->parent) model_release(model);
    }
    group_handles().erase(group->handle);
    delete group;
}

}  // namespace

void group_free(object_group* group) {
    if (!group || (group->flags & group_linked)) return;
    destroy(group);
}

namespace {

// A listed group is shared by the groups that name it as a sub-group: they
// forget it before it goes.
void forget_sub_group(object_group& holder, const object_group* gone) {
    std::erase(holder.sub_groups, gone);
    // Listed sub-groups are skipped because the caller's walk of the list reaches them itself.
    for (object_group* sub : holder.sub_groups)
        if (!(sub->flags & group_linked)) forget_sub_group(*sub, gone);
}

}  // namespace

bool group_flush_one() {
    for (object_group* group = group_list_oldest; group; group = group->newer) {
        if (group->flags & group_kept) continue;
        for (object_group* other = group_list_newest; other; other = other->older)
            if (other != group) forget_sub_group(*other, group);
        if (log_level > 2) log_printf("Flushing group %s\n", group->name.c_str());
        // With A, B, C from oldest to newest, dropping A makes B the oldest; dropping B joins A
        // and C.
        if (group->older) group->older->newer = group->newer;
        else group_list_oldest = group->newer;
        if (group->newer) group->newer->older = group->older;
        else group_list_newest = group->older;
        // Called directly: `group_linked` is still set, so `group_free` would return without
        // freeing.
        destroy(group);
        return true;
    }
    return false;
}

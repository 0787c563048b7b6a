// Parent links, event inheritance and the propagation of collision events to descendants.
#include "instance/object_table.h"

#include "core/console.h"
#include "core/memory_manager.h"
#include "os/timing.h"
#include "script/event.h"

// Keeps an object's parent pointer, its parent index and the parent's child map in agreement, and
// passes event records down the tree. Object_LinkAll runs the steps in the order they need: link,
// break cycles, inherit events, then spread collision events. Inherited entries point to the
// ancestor's own CEvent rather than to a copy, and its owner tells them from the object's own.
static constexpr int32_t OBJECT_PARENT_LIMIT = 100000;

// True only if the walk comes back to the object itself. An object that merely hangs below a loop
// gives false, and the step limit ends its walk.
static bool Object_ClosesCycle(const CObject* object)
{
    int32_t steps = Object_Count();
    for (const CObject* a = object->m_parent; a && steps-- >= 0; a = a->m_parent)
        if (a == object)
            return true;
    return false;
}

static void Object_Unparent(CObject* object)
{
    // The child entry is removed while m_parent still leads to it. m_parentIndex is left to the
    // caller.
    if (object->m_parent)
        object->m_parent->m_children.Delete(object->m_index);
    object->m_parent = nullptr;
}

void Object_SetParent(int32_t index, int32_t parentIndex)
{
    CObject* object = Object_Data(index);
    if (!object)
        return;
    Object_Unparent(object);
    // An index outside 0 to 99999, or one without a record, leaves the object with no parent.
    CObject* parent = parentIndex >= 0 && parentIndex < OBJECT_PARENT_LIMIT ? Object_Data(parentIndex) : nullptr;
    object->m_parentIndex = parent ? parentIndex : -1;
    if (!parent)
        return;
    // Set before the check, because Object_ClosesCycle starts from m_parent. A refused link leaves
    // the object without a parent, not with its former one.
    object->m_parent = parent;
    if (Object_ClosesCycle(object)) {
        object->m_parent = nullptr;
        object->m_parentIndex = -1;
        return;
    }
    // Entered only once the link is accepted, so a refusal has no child entry to undo.
    parent->m_children.Insert(index, object);
}

void CObject::InheritEvents()
{
    int32_t steps = Object_Count();
    // Nearer ancestors come first, so their entries win over those further up. The walk stops at
    // this object, so the inserts do not disturb the map being read.
    for (CObject* a = m_parent; a && a != this && steps-- >= 0; a = a->m_parent) {
        for (int32_t i = 0; i < a->m_events.m_capacity; i++) {
            const CObjectEventMap::Element& e = a->m_events.m_entries[i];
            if (e.hash == 0)
                continue;
            CObjectEventMap::Element* mine = m_events.Find(e.key);
            if (!mine)
                InsertEvent(e.key, e.value);
            else if (!mine->value)
                mine->value = e.value;
        }
    }
}

void CObject::RemoveInheritedEvents()
{
    for (int32_t i = 0; i < m_events.m_capacity;) {
        const CObjectEventMap::Element& e = m_events.m_entries[i];
        // Entries with a null record are dropped along with those owned by others.
        if (e.hash != 0 && (!e.value || e.value->owner != m_index))
            m_events.Delete(e.key); // backward shift may move the next entry here: look again
        else
            i++;
    }
}

// Enters this object's record for target under each descendant of target too: an event for
// colliding with object 5 also answers for its child 7. A child that already has an entry is
// skipped with its whole branch, which leaves the more specific record in force there.
void CObject::PropagateCollisionEvent(CEvent* event, CObject* target, int32_t type)
{
    for (int32_t i = 0; i < target->m_children.m_capacity; i++) {
        const CObjectChildMap::Element& c = target->m_children.m_entries[i];
        if (c.hash == 0)
            continue;
        CObject* child = c.value;
        if (GetEvent(type, child->m_index))
            continue;
        SetEvent(type, child->m_index, event);
        PropagateCollisionEvent(event, child, type);
    }
}

namespace {
// A propagation still to be done, copied out of m_events because the inserts it makes could move
// entries while that map is being walked.
struct CollisionTarget {
    CEvent* event;
    CObject* target;
};
}

void CObject::ResolveCollisionEvents()
{
    if (m_flags & OBJECT_COLLISIONS_RESOLVED)
        return;
    // The parent goes first so that its collision entries are complete when they are copied below.
    // The flag is set only at the end, so a loop of parents would recurse without end;
    // Object_LinkAll breaks loops beforehand.
    if (m_parent && m_parent != this && !(m_parent->m_flags & OBJECT_COLLISIONS_RESOLVED))
        m_parent->ResolveCollisionEvents();

    int32_t capacity = 256;
    int32_t count = 0;
    auto* work = static_cast<CollisionTarget*>(
        MemoryManager::Alloc(sizeof(CollisionTarget) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    for (int32_t i = 0; i < m_events.m_capacity; i++) {
        const CObjectEventMap::Element& e = m_events.m_entries[i];
        if (e.hash == 0 || !e.value || Event_KeyType(e.key) != EVENT_COLLISION)
            continue;
        CObject* target = Object_Data(Event_KeyNumber(e.key));
        if (!target || target->m_children.m_count == 0)
            continue;
        if (count == capacity) {
            capacity *= 2;
            work = static_cast<CollisionTarget*>(
                MemoryManager::ReAlloc(work, sizeof(CollisionTarget) * static_cast<size_t>(capacity), __FILE__, __LINE__));
        }
        work[count++] = CollisionTarget{e.value, target};
    }
    for (int32_t i = 0; i < count; i++)
        PropagateCollisionEvent(work[i].event, work[i].target, EVENT_COLLISION);
    MemoryManager::Free(work);

    // Comes after the object's own events have spread: if parent and child both handle object 5,
    // the child's record already covers 5's descendants and the parent's is not copied over it.
    if (m_parent && m_parent != this) {
        const CObjectEventMap& inherited = m_parent->m_events;
        for (int32_t i = 0; i < inherited.m_capacity; i++) {
            const CObjectEventMap::Element& e = inherited.m_entries[i];
            if (e.hash == 0 || Event_KeyType(e.key) != EVENT_COLLISION || !Object_Exists(Event_KeyNumber(e.key)))
                continue;
            if (!m_events.Find(e.key))
                InsertEvent(e.key, e.value);
        }
    }
    m_flags |= OBJECT_COLLISIONS_RESOLVED;
}

void Object_LinkAll()
{
    Object_ForEach([](CObject* object) {
        int32_t p = object->m_parentIndex;
        CObject* parent = p >= 0 && p < OBJECT_PARENT_LIMIT ? Object_Data(p) : nullptr;
        object->m_parent = parent;
        if (parent)
            parent->m_children.Insert(object->m_index, object);
    });
    // A file whose parents form a cycle would make every ancestor walk endless.
    Object_ForEach([](CObject* object) {
        // Needs all links in place, hence the separate pass. Clearing one member is enough: if A
        // and B are each other's parent and A comes first, A loses its parent and B keeps A.
        if (!Object_ClosesCycle(object))
            return;
        g_pLogConsole->Output("Object %s closes a parent cycle; its parent is cleared\n",
                              object->m_name ? object->m_name : "<unnamed>");
        Object_Unparent(object);
        object->m_parentIndex = -1;
    });

    int64_t start = Timing_Time();
    // The order of objects does not matter, as each one walks its whole ancestor chain. All must
    // finish before the next pass, which also spreads the inherited collision events.
    Object_ForEach([](CObject* object) { object->InheritEvents(); });
    Object_ForEach([](CObject* object) { object->ResolveCollisionEvents(); });
    g_pLogConsole->Output("Collision Event time(microsecs)=%ld\n", static_cast<long>(Timing_Time() - start));
}

// Particle systems: the table, creation and destruction, their layer elements, queued depth changes,
// the carrying of systems across rooms and the module's reset and shutdown.
#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "particles/particle_internal.h"
#include "particles/particle_shapes.h"
#include "particles/particles_setup.h"
#include "room/layer_manager.h"
#include "room_record/room.h"

// Keeps particle systems in a table of slots whose index is the handle callers pass around; a
// destroyed system leaves a null slot for a later one to reuse. With GameData_NewFormat set, a
// system is also tied to a layer element in the running room, through elementId on one side and
// systemIndex on the other. A new depth is stored at once, but the element moves only when the
// queue is applied. Room end saves layer names, removes the elements and frees the systems marked
// for it, and room start uses those names to place the survivors again.
struct ParticleSystemTable {
    CParticleSystem** systems;
    int32_t count;
};

// System indices whose element moves to the layer of their new depth after the step's pass.
struct PendingDepthChanges {
    // An index is in the list at most once, in the order of first queuing.
    int32_t* items;
    int32_t count;
    int32_t capacity;
};

// Per system slot, the name of the layer its element sat on when the room ended; null for none.
struct SavedLayerNames {
    char** names;
    int32_t count;
};

static ParticleSystemTable s_Systems;
static PendingDepthChanges s_PendingDepths;
static SavedLayerNames s_SavedNames;

bool ParticleSystem_Exists(int32_t index)
{
    return index >= 0 && index < s_Systems.count && s_Systems.systems[index] != nullptr;
}

// Negative, too large and emptied indices all give null, which is why the setters below need only
// this one test.
CParticleSystem* ParticleSystem_Get(int32_t index)
{
    return ParticleSystem_Exists(index) ? s_Systems.systems[index] : nullptr;
}

// Scans for filled slots: with {A, null, B} it gives 2, while ParticleSystem_SlotCount gives 3.
int32_t ParticleSystem_Count()
{
    int32_t filled = 0;
    for (int32_t i = 0; i < s_Systems.count; i++)
        filled += s_Systems.systems[i] != nullptr;
    return filled;
}

int32_t ParticleSystem_SlotCount()
{
    return s_Systems.count;
}

// ParticleSystem_Create passes -1 because its system has no slot yet, and fills in the real index
// later.
static CLayerParticleElement* ParticleSystem_NewElement(int32_t index)
{
    CLayerParticleElement* element = CLayerManager::NewParticleSystemElement();
    if (element)
        element->systemIndex = index;
    return element;
}

// The element goes on the current room's dynamic layer of the depth; its id, or -1 (element freed).
static int32_t ParticleSystem_PlaceAtDepth(CLayerParticleElement* element, int32_t depth)
{
    int32_t id = CLayerManager::AddElementAtDepth(g_RunRoom, depth, element, true, true);
    // The null test matters because ParticleSystem_Reset and ParticleSystem_ApplyDepthChange pass
    // a new element straight in without checking it.
    if (id == -1 && element)
        CLayerManager::FreeElement(element);
    return id;
}

// Leaves elementId unchanged, so the caller must store -1 or a new id afterwards.
static void ParticleSystem_RemoveElement(CParticleSystem* s)
{
    if (s->elementId != -1)
        CLayerManager::RemoveElement(g_RunRoom, s->elementId, true, false);
}

// The cast cuts toward zero: 10.9 gives layer depth 10 and -10.9 gives -10.
static int32_t ParticleSystem_DepthOf(float depth)
{
    return int32_t(depth);
}

// The element is placed before a slot is taken, so a failed placement returns -1 with the table
// unchanged. Without the new format no element is made, and both arguments are ignored.
int32_t ParticleSystem_Create(int32_t layer, bool persistent)
{
    CLayerParticleElement* element = nullptr;
    int32_t elementId = -1;
    bool layerDepth = false;
    if (GameData_NewFormat) {
        element = ParticleSystem_NewElement(-1);
        if (element == nullptr)
            return -1;
        if (layer == -1) {
            elementId = ParticleSystem_PlaceAtDepth(element, 0);
        } else {
            CRoom* target = CLayerManager::GetTargetRoom();
            CLayer* found = target ? CLayerManager::GetLayerFromID(target, layer) : nullptr;
            if (found == nullptr) {
                CLayerManager::FreeElement(element);
                return -1;
            }
            // Elements are added to the running room only. A layer found in some other target room
            // therefore counts as valid, but the element goes to depth 0 of the running room.
            if (target == g_RunRoom) {
                elementId = CLayerManager::AddElement(target, found, element, true);
                if (elementId == -1)
                    CLayerManager::FreeElement(element);
            } else {
                elementId = ParticleSystem_PlaceAtDepth(element, 0);
            }
            layerDepth = true;
        }
        if (elementId == -1)
            return -1;
    }
    // The lowest empty slot wins, so with {A, null, B} the new system gets index 1, and an old
    // index can come to name a new system.
    int32_t index = 0;
    while (index < s_Systems.count && s_Systems.systems[index] != nullptr)
        index++;
    if (index == s_Systems.count) {
        size_t bytes = sizeof(CParticleSystem*) * size_t(s_Systems.count + 1);
        MemoryManager::SetLength(reinterpret_cast<void**>(&s_Systems.systems), bytes, __FILE__, __LINE__);
        s_Systems.count++;
    }
    // ParticleSystem_Reset reads the particle array and its capacity before it sets them, so the
    // record has to start out zeroed.
    auto* s = static_cast<CParticleSystem*>(MemoryManager::Alloc(sizeof(CParticleSystem), __FILE__, __LINE__, true));
    // No element is marked by -1, not by zero, and the reset below does not write this field.
    s->elementId = -1;
    // The slot is filled before the reset, which finds the system by index.
    s_Systems.systems[index] = s;
    ParticleSystem_Reset(index, false);
    if (GameData_NewFormat) {
        element->systemIndex = index;
        s->elementId = elementId;
        s->destroyAtRoomEnd = !persistent;
        // This has to follow the reset, which puts the depth at 0. The depth is read from the
        // layer the element really sits on, which need not be the one asked for.
        if (layerDepth && element->layer)
            s->depth = float(element->layer->depth);
    }
    return index;
}

// Walks the whole capacity and not just the live count, since entries past the count can hold
// spare records that are owned too. Pointer, capacity and count go back to empty together.
static void ParticleSystem_FreeParticles(CParticleSystem* s)
{
    for (int32_t i = 0; i < s->particleCapacity; i++)
        MemoryManager::Free(s->particles[i]);
    MemoryManager::Free(s->particles);
    s->particles = nullptr;
    s->particleCapacity = 0;
    s->particleCount = 0;
}

// Drops the particles only; emitters, settings and the layer element stay, unlike in
// ParticleSystem_Reset.
void ParticleSystem_Clear(int32_t index)
{
    if (CParticleSystem* s = ParticleSystem_Get(index))
        ParticleSystem_FreeParticles(s);
}

int32_t ParticleSystem_ParticleCount(int32_t index)
{
    const CParticleSystem* s = ParticleSystem_Get(index);
    return s ? s->particleCount : 0;
}

// Returns a system to its defaults in place: the slot and destroyAtRoomEnd are kept. Creation,
// destruction and room end pass false, because they deal with the element themselves.
void ParticleSystem_Reset(int32_t index, bool moveToDepthZero)
{
    CParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr)
        return;
    ParticleSystem_FreeParticles(s);
    ParticleEmitter_DestroyAll(index);
    s->drawOldToNew = true;
    s->depth = 0.0f;
    s->x = s->y = 0.0f;
    s->automaticUpdate = true;
    s->automaticDraw = true;
    if (!moveToDepthZero || !GameData_NewFormat)
        return;
    CLayer* layer = nullptr;
    CLayerElementBase* element = CLayerManager::GetElementFromID(g_RunRoom, s->elementId, &layer);
    // An element already at depth 0 stays where it is, so a system on a named layer of that depth
    // is not moved to a dynamic one.
    if (element && layer && layer->depth == 0)
        return;
    ParticleSystem_RemoveElement(s);
    s->elementId = ParticleSystem_PlaceAtDepth(ParticleSystem_NewElement(index), 0);
}

// The element is removed before the record is freed, as its id is read from the record. The table
// is not shortened, so the other systems keep their indices.
void ParticleSystem_Destroy(int32_t index)
{
    CParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr)
        return;
    ParticleSystem_Reset(index, false);
    if (GameData_NewFormat) {
        ParticleSystem_RemoveElement(s);
        s->elementId = -1;
        s->destroyAtRoomEnd = false;
    }
    MemoryManager::Free(s);
    s_Systems.systems[index] = nullptr;
}

// The depth queue goes along with the table, so an index queued for an old system cannot act on a
// new one in the same slot. Saved layer names are left alone.
void ParticleSystem_DestroyAll()
{
    for (int32_t i = 0; i < s_Systems.count; i++)
        ParticleSystem_Destroy(i);
    MemoryManager::Free(s_Systems.systems);
    s_Systems = ParticleSystemTable{};
    MemoryManager::Free(s_PendingDepths.items);
    s_PendingDepths = PendingDepthChanges{};
}

int32_t ParticleSystem_GetLayer(int32_t index)
{
    const CParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr)
        return -1;
    // Starts as null so that a lookup which sets no layer ends in -1.
    CLayer* layer = nullptr;
    CLayerManager::GetElementFromID(g_RunRoom, s->elementId, &layer);
    return layer ? layer->id : -1;
}

// With no element placed on the named layer (no target room, or another room), the system goes on the
// current room's dynamic layer of its depth, so it is never left without one.
void ParticleSystem_SetLayer(int32_t index, int32_t layerId)
{
    CParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr || !GameData_NewFormat)
        return;
    ParticleSystem_RemoveElement(s);
    // Cleared at once, because the test at the end takes -1 to mean not placed yet.
    s->elementId = -1;
    CLayerParticleElement* element = ParticleSystem_NewElement(index);
    if (element == nullptr)
        return;
    CRoom* target = CLayerManager::GetTargetRoom();
    CLayer* layer = target ? CLayerManager::GetLayerFromID(target, layerId) : nullptr;
    if (layer && target == g_RunRoom) {
        s->elementId = CLayerManager::AddElement(target, layer, element, true);
        // The stored depth follows the layer only if the element landed there. Otherwise the old
        // depth is kept and picks the layer used below.
        if (s->elementId != -1)
            s->depth = float(layer->depth);
    }
    if (s->elementId == -1)
        s->elementId = ParticleSystem_PlaceAtDepth(element, ParticleSystem_DepthOf(s->depth));
}

void ParticleSystem_DrawOrder(int32_t index, bool oldToNew)
{
    if (CParticleSystem* s = ParticleSystem_Get(index))
        s->drawOldToNew = oldToNew;
}

void ParticleSystem_Position(int32_t index, float x, float y)
{
    if (CParticleSystem* s = ParticleSystem_Get(index)) {
        s->x = x;
        s->y = y;
    }
}

void ParticleSystem_AutomaticUpdate(int32_t index, bool on)
{
    if (CParticleSystem* s = ParticleSystem_Get(index))
        s->automaticUpdate = on;
}

void ParticleSystem_AutomaticDraw(int32_t index, bool on)
{
    if (CParticleSystem* s = ParticleSystem_Get(index))
        s->automaticDraw = on;
}

// Queues an index once however often its depth changes. The move reads the stored depth, so the
// last value counts: 5 and then 8 before the queue is applied give one move, to 8.
void ParticleSystem_Depth(int32_t index, float depth)
{
    CParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr)
        return;
    s->depth = depth;
    PendingDepthChanges& q = s_PendingDepths;
    for (int32_t i = 0; i < q.count; i++)
        if (q.items[i] == index)
            return;
    // Capacity goes 0, 32, 64, 128 and so on. Applying the changes resets only the count, so the
    // array is used again.
    if (q.count == q.capacity) {
        q.capacity = q.capacity > 0 ? q.capacity * 2 : 32;
        size_t bytes = sizeof(int32_t) * size_t(q.capacity);
        MemoryManager::SetLength(reinterpret_cast<void**>(&q.items), bytes, __FILE__, __LINE__);
    }
    q.items[q.count++] = index;
}

// Replaces the element with a new one at the stored depth. A system destroyed after it was queued
// is found missing here and skipped.
void ParticleSystem_ApplyDepthChange(int32_t index)
{
    CParticleSystem* s = ParticleSystem_Get(index);
    if (s == nullptr || !GameData_NewFormat)
        return;
    ParticleSystem_RemoveElement(s);
    s->elementId = ParticleSystem_PlaceAtDepth(ParticleSystem_NewElement(index), ParticleSystem_DepthOf(s->depth));
}

void ParticleSystem_ApplyDepthChanges()
{
    // Entries are read by position: nothing here queues another, but the count is read each turn.
    for (int32_t i = 0; i < s_PendingDepths.count; i++)
        ParticleSystem_ApplyDepthChange(s_PendingDepths.items[i]);
    s_PendingDepths.count = 0;
}

int32_t ParticleSystem_PendingDepthCount()
{
    return s_PendingDepths.count;
}

static void ParticleSystem_FreeSavedNames()
{
    for (int32_t i = 0; i < s_SavedNames.count; i++)
        MemoryManager::Free(s_SavedNames.names[i]);
    MemoryManager::Free(s_SavedNames.names);
    s_SavedNames = SavedLayerNames{};
}

// Lengthens the list to the table's slot count with empty entries.
static void ParticleSystem_GrowSavedNames()
{
    if (s_SavedNames.count >= s_Systems.count)
        return;
    size_t bytes = sizeof(char*) * size_t(s_Systems.count);
    MemoryManager::SetLength(reinterpret_cast<void**>(&s_SavedNames.names), bytes, __FILE__, __LINE__);
    // Only the added tail is set to null, so names saved at room end survive when the table has
    // grown before room start.
    for (int32_t i = s_SavedNames.count; i < s_Systems.count; i++)
        s_SavedNames.names[i] = nullptr;
    s_SavedNames.count = s_Systems.count;
}

// Needs g_RunRoom to be the room that still holds the elements. An elementId of -1 is what tells
// ParticleSystem_RoomStart to place a surviving system again.
void ParticleSystem_RoomEnd()
{
    if (!GameData_NewFormat)
        return;
    // Freeing before growing makes every entry start as null, so no name from an earlier room is
    // carried over.
    ParticleSystem_FreeSavedNames();
    ParticleSystem_GrowSavedNames();
    for (int32_t i = 0; i < s_Systems.count; i++) {
        CParticleSystem* s = s_Systems.systems[i];
        if (s == nullptr)
            continue;
        CLayer* layer = nullptr;
        if (s->elementId != -1) {
            // Only a named layer that is not dynamic is remembered. A system from any other layer
            // is placed by its depth in the next room.
            CLayerManager::GetElementFromID(g_RunRoom, s->elementId, &layer);
            // The name is copied before the removal can free an emptied dynamic layer.
            if (!s->destroyAtRoomEnd && layer && !layer->dynamic && layer->name && layer->name[0]) {
                size_t length = strlen(layer->name) + 1;
                s_SavedNames.names[i] = static_cast<char*>(MemoryManager::Alloc(length, __FILE__, __LINE__, false));
                memcpy(s_SavedNames.names[i], layer->name, length);
            }
            ParticleSystem_RemoveElement(s);
            s->elementId = -1;
        }
        if (s->destroyAtRoomEnd) {
            // Particles and emitters must go before the record that points to them. The element is
            // already gone, so a full ParticleSystem_Destroy is not needed.
            ParticleSystem_Reset(i, false);
            s->destroyAtRoomEnd = false;
            MemoryManager::Free(s);
            s_Systems.systems[i] = nullptr;
        }
    }
}

// Looks for a place in three stages: the layer with the saved name, a new layer of that name at
// the system's depth, then the dynamic layer of that depth. Needs g_RunRoom to be the new room
// already.
void ParticleSystem_RoomStart()
{
    if (!GameData_NewFormat)
        return;
    // Systems created since room end may have added slots, and the loop reads a name for each
    // surviving system without an element.
    ParticleSystem_GrowSavedNames();
    CRoom* room = g_RunRoom;
    for (int32_t i = 0; i < s_Systems.count; i++) {
        CParticleSystem* s = s_Systems.systems[i];
        if (s == nullptr || s->elementId != -1)
            continue;
        CLayer* layer = nullptr;
        if (const char* name = s_SavedNames.names[i]) {
            layer = CLayerManager::GetLayerFromName(room, name);
            if (layer == nullptr && room)
                layer = CLayerManager::AddLayer(room, ParticleSystem_DepthOf(s->depth), name);
        }
        CLayerParticleElement* element = ParticleSystem_NewElement(i);
        if (element == nullptr)
            continue;
        int32_t id = layer ? CLayerManager::AddElement(room, layer, element, true) : -1;
        // If the named layer did not take the element, the same element is tried by depth, and
        // ParticleSystem_PlaceAtDepth frees it should that fail too.
        s->elementId = id != -1 ? id : ParticleSystem_PlaceAtDepth(element, ParticleSystem_DepthOf(s->depth));
    }
    ParticleSystem_FreeSavedNames();
}

// Textures and saved layer names stay, unlike in Particle_Shutdown.
void Particle_Reset()
{
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
}

void Particle_Shutdown()
{
    // Only the contents are freed here; the records stay in the table, where
    // ParticleSystem_DestroyAll finds them again and removes elements, records and table.
    for (int32_t i = 0; i < s_Systems.count; i++)
        if (CParticleSystem* s = s_Systems.systems[i]) {
            ParticleSystem_FreeParticles(s);
            ParticleEmitter_DestroyAll(i);
        }
    ParticleType_DestroyAll();
    ParticleSystem_DestroyAll();
    ParticleSystem_FreeSavedNames();
    Particle_FreeTextures();
}

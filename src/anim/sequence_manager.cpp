// The sequence manager's instance table and the rooms' sequence lists.
#include "anim/sequence_manager.h"

#include <cstring>

#include "anim/anim_curve.h"
#include "anim/sequence.h"
#include "anim/sequence_track.h"
#include "core/gc.h"
#include "core/memory_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"

static CSequenceInstance* s_instances[SEQUENCE_INSTANCE_LIMIT];

struct SequenceTable {
    CSequence** slots;
    int32_t used;
    int32_t capacity;
};
static SequenceTable s_sequences;

bool Sequence_Exists(int32_t index)
{
    return SequenceManager_Exists(index);
}

bool SequenceManager_Exists(int32_t index)
{
    return SequenceManager_GetSequence(index) != nullptr;
}

int32_t SequenceManager_Used()
{
    return s_sequences.used;
}

int32_t SequenceManager_Capacity()
{
    return s_sequences.capacity;
}

static void Sequences_Grow(int32_t needed)
{
    while (s_sequences.capacity < needed) {
        int32_t capacity = s_sequences.capacity ? s_sequences.capacity * 2 : 1;
        s_sequences.slots = static_cast<CSequence**>(MemoryManager::ReAlloc(
            s_sequences.slots, sizeof(CSequence*) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
        for (int32_t i = s_sequences.capacity; i < capacity; i++)
            s_sequences.slots[i] = nullptr;
        s_sequences.capacity = capacity;
    }
}

int32_t SequenceManager_AddSequence(CSequence* sequence)
{
    if (!sequence)
        return -1;
    if (s_sequences.used == s_sequences.capacity)
        Sequences_Grow(s_sequences.capacity + 1);
    int32_t slot = 0;
    while (slot < s_sequences.capacity && s_sequences.slots[slot])
        slot++;
    s_sequences.slots[slot] = sequence;
    s_sequences.used++;
    sequence->index = slot;
    GC_AddRoot(sequence);
    return slot;
}

CSequence* SequenceManager_NewSequence()
{
    auto* sequence = new CSequence();
    SequenceManager_AddSequence(sequence);
    return sequence;
}

void SequenceManager_RemoveSequence(int32_t index)
{
    CSequence* sequence = SequenceManager_GetSequence(index);
    if (!sequence)
        return;
    s_sequences.slots[index] = nullptr;
    s_sequences.used--;
    GC_RemoveRoot(sequence);
}

void SequenceManager_DestroySequence(CSequence* sequence)
{
    for (int32_t i = 0; sequence && i < s_sequences.capacity; i++) {
        if (s_sequences.slots[i] == sequence) {
            SequenceManager_RemoveSequence(i);
            return;
        }
    }
}

bool SequenceManager_ContainsSequence(const CSequence* sequence)
{
    for (int32_t i = 0; sequence && i < s_sequences.capacity; i++)
        if (s_sequences.slots[i] == sequence)
            return true;
    return false;
}

void SequenceManager_SetSequence(int32_t index, CSequence* sequence)
{
    if (index < 0)
        return;
    SequenceManager_RemoveSequence(index);
    if (!sequence)
        return;
    Sequences_Grow(index + 1);
    s_sequences.slots[index] = sequence;
    s_sequences.used++;
    sequence->index = index;
    GC_AddRoot(sequence);
}

CSequence* SequenceManager_GetSequence(int32_t index)
{
    return index >= 0 && index < s_sequences.capacity ? s_sequences.slots[index] : nullptr;
}

CSequence* SequenceManager_FindSequence(const char* name)
{
    for (int32_t i = 0; name && i < s_sequences.capacity; i++) {
        CSequence* sequence = s_sequences.slots[i];
        if (sequence && sequence->name && std::strcmp(sequence->name, name) == 0)
            return sequence;
    }
    return nullptr;
}

int32_t SequenceManager_FindIndex(const char* name)
{
    CSequence* sequence = SequenceManager_FindSequence(name);
    return sequence ? sequence->index : -1;
}

void SequenceManager_FreeSequences()
{
    for (int32_t i = 0; i < s_sequences.capacity; i++)
        SequenceManager_RemoveSequence(i);
    MemoryManager::Free(s_sequences.slots);
    s_sequences = SequenceTable{};
}

void SequenceManager_FreeAll()
{
    SequenceManager_DestroyAll();
    SequenceManager_FreeSequences();
    AnimCurveManager_FreeAll();
}

// least real: the table grows without a limit, and the instance plays its sequence's tracks.
CSequenceInstance* SequenceManager_CreateInstance()
{
    for (int32_t i = 0; i < SEQUENCE_INSTANCE_LIMIT; i++) {
        if (s_instances[i])
            continue;
        auto* instance =
            static_cast<CSequenceInstance*>(MemoryManager::Alloc(sizeof(CSequenceInstance), __FILE__, __LINE__, true));
        *instance = CSequenceInstance{i, -1, 0.0f, 0.0f, 1.0f, 1.0f, false, false, 0, nullptr, 0, nullptr};
        s_instances[i] = instance;
        return instance;
    }
    return nullptr;
}

CSequenceInstance* SequenceManager_GetInstance(int32_t index)
{
    return index >= 0 && index < SEQUENCE_INSTANCE_LIMIT ? s_instances[index] : nullptr;
}

static const char* Sequence_EventName(int32_t event, int32_t subEvent)
{
    switch (event) {
    case SEQUENCE_EVENT_CREATE: return "event_create";
    case SEQUENCE_EVENT_DESTROY: return "event_destroy";
    case SEQUENCE_EVENT_STEP:
        return subEvent == 1 ? "event_step_begin" : subEvent == 2 ? "event_step_end" : "event_step";
    case SEQUENCE_EVENT_CLEAN_UP: return "event_clean_up";
    default: return nullptr;
    }
}

void SequenceManager_PerformInstanceEvent(CSequenceInstance* instance, int32_t event, int32_t subEvent)
{
    const char* name = Sequence_EventName(event, subEvent);
    if (!instance || !name)
        return;
    instance->performedEvents |= 1u << event;
    CSequence* sequence = SequenceManager_GetSequence(instance->sequence);
    if (SequenceEventFunction function = sequence ? sequence->GetEventFunction(name) : nullptr)
        function(sequence, instance);
}

void SequenceManager_DestroyInstance(CSequenceInstance* instance)
{
    if (!instance || s_instances[instance->index] != instance)
        return;
    s_instances[instance->index] = nullptr;
    MemoryManager::Free(instance->created);
    MemoryManager::Free(instance);
}

void SequenceManager_DestroyAll()
{
    for (CSequenceInstance*& instance : s_instances) {
        if (instance)
            MemoryManager::Free(instance->created);
        MemoryManager::Free(instance);
        instance = nullptr;
    }
}

void SequenceManager_AddRoomSequences(CRoom* room, const int32_t* indices, int32_t count)
{
    if (!room || !indices || count <= 0)
        return;
    CLayer* layer = CLayerManager::AddLayer(room, 0, "Sequence");
    if (!layer)
        return;
    for (int32_t i = 0; i < count; i++) {
        int32_t index;
        std::memcpy(&index, indices + i, 4);
        if (index < 0 || index >= s_sequences.used || !SequenceManager_Exists(index))
            continue;
        CLayerSequenceElement* element = CLayerManager::NewSequenceElement();
        element->sequenceIndex = index;
        element->instanceIndex = -1;
        element->x = element->y = 0.0f;
        CLayerManager::AddElement(room, layer, element, false);
    }
}

// least real: a hash map keyed by the whole path, filled as instance tracks create their instances.
int32_t SequenceInstance_FindCreated(const CSequenceInstance* instance, const int64_t* path, int32_t length)
{
    for (int32_t i = 0; instance && i < instance->createdCount; i++) {
        const SequenceCreatedInstance& c = instance->created[i];
        if (c.pathLength == length && std::memcmp(c.path, path, sizeof(int64_t) * size_t(length)) == 0)
            return c.instanceId;
    }
    return -1;
}

void SequenceInstance_AddCreated(CSequenceInstance* instance, const int64_t* path, int32_t length, int32_t id)
{
    if (!instance || length < 0 || length > SEQUENCE_PATH_LIMIT)
        return;
    instance->created = static_cast<SequenceCreatedInstance*>(MemoryManager::ReAlloc(instance->created,
        sizeof(SequenceCreatedInstance) * size_t(instance->createdCount + 1), __FILE__, __LINE__));
    SequenceCreatedInstance& c = instance->created[instance->createdCount++];
    c.pathLength = length;
    std::memcpy(c.path, path, sizeof(int64_t) * size_t(length));
    c.instanceId = id;
}

// least real: only the keys the head passed since the previous head, split in two where the loop mode wraps.
int32_t CSequenceTrack_FindKeysInRange(const CSequence*, CSequenceBaseTrack* track, float, float,
    int32_t ranges[2][2])
{
    int32_t count = CSequenceBaseTrack_GetLinkedKeyframeCount(track);
    if (count <= 0)
        return 0;
    ranges[0][0] = 0;
    ranges[0][1] = count;
    return 1;
}

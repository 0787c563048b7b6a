// The sequence manager's instance table and the rooms' sequence lists.
#include "anim/sequence_manager.h"

#include <cstring>

#include "anim/sequence.h"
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

// least real: until the "SEQN" reader fills the table, every index of 0 or more counts as a sequence,
// so rooms and scripts that name sequences keep their elements.
bool Sequence_Exists(int32_t index)
{
    if (s_sequences.used == 0)
        return index >= 0;
    return SequenceManager_GetSequence(index) != nullptr;
}

int32_t SequenceManager_AddSequence(CSequence* sequence)
{
    if (!sequence)
        return -1;
    int32_t slot = 0;
    while (slot < s_sequences.capacity && s_sequences.slots[slot])
        slot++;
    if (slot == s_sequences.capacity) {
        int32_t capacity = s_sequences.capacity ? s_sequences.capacity * 2 : 32;
        s_sequences.slots = static_cast<CSequence**>(MemoryManager::ReAlloc(
            s_sequences.slots, sizeof(CSequence*) * static_cast<size_t>(capacity), __FILE__, __LINE__, false));
        for (int32_t i = s_sequences.capacity; i < capacity; i++)
            s_sequences.slots[i] = nullptr;
        s_sequences.capacity = capacity;
    }
    s_sequences.slots[slot] = sequence;
    s_sequences.used++;
    sequence->index = slot;
    GC_AddRoot(sequence);
    return slot;
}

void SequenceManager_RemoveSequence(int32_t index)
{
    CSequence* sequence = SequenceManager_GetSequence(index);
    if (!sequence)
        return;
    s_sequences.slots[index] = nullptr;
    s_sequences.used--;
    GC_RemoveRoot(sequence);
    if (s_sequences.used == 0) {
        MemoryManager::Free(s_sequences.slots);
        s_sequences = SequenceTable{};
    }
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

// least real: the table grows without a limit, and the instance plays its sequence's tracks.
CSequenceInstance* SequenceManager_CreateInstance()
{
    for (int32_t i = 0; i < SEQUENCE_INSTANCE_LIMIT; i++) {
        if (s_instances[i])
            continue;
        auto* instance =
            static_cast<CSequenceInstance*>(MemoryManager::Alloc(sizeof(CSequenceInstance), __FILE__, __LINE__, true));
        *instance = CSequenceInstance{i, -1, 0.0f, 0.0f, 1.0f, 1.0f, false, false, 0};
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
    MemoryManager::Free(instance);
}

void SequenceManager_DestroyAll()
{
    for (CSequenceInstance*& instance : s_instances) {
        MemoryManager::Free(instance);
        instance = nullptr;
    }
}

void SequenceManager_AddRoomSequences(CRoom* room, const int32_t* indices, int32_t count)
{
    if (!room)
        return;
    for (int32_t i = 0; i < count; i++) {
        int32_t index;
        std::memcpy(&index, indices + i, 4);
        if (!Sequence_Exists(index))
            continue;
        CLayer* layer = CLayerManager::GetLayerFromName(room, "Sequence");
        if (!layer)
            layer = CLayerManager::AddLayer(room, 0, "Sequence");
        CLayerSequenceElement* element = CLayerManager::NewSequenceElement();
        element->sequenceIndex = index;
        CLayerManager::AddElement(room, layer, element, false);
    }
}

// The sequence manager's instance table and the rooms' sequence lists.
#include "anim/sequence_manager.h"

#include <cstring>

#include "anim/sequence.h"
#include "anim/sequence_track.h"
#include "core/memory_manager.h"
#include "room/layer_manager.h"
#include "room/room.h"

static CSequenceInstance* s_instances[SEQUENCE_INSTANCE_LIMIT];

// least real: answers from the "SEQN" table once sequences are read.
bool Sequence_Exists(int32_t index)
{
    return index >= 0;
}

// least real: the table grows without a limit, and the instance plays its sequence's tracks.
CSequenceInstance* SequenceManager_NewInstance()
{
    for (int32_t i = 0; i < SEQUENCE_INSTANCE_LIMIT; i++) {
        if (s_instances[i])
            continue;
        auto* instance =
            static_cast<CSequenceInstance*>(MemoryManager::Alloc(sizeof(CSequenceInstance), __FILE__, __LINE__, true));
        *instance = CSequenceInstance{i, -1, 0.0f, 1.0f, 0, 0.0f, 1.0f, nullptr, 0, nullptr};
        s_instances[i] = instance;
        return instance;
    }
    return nullptr;
}

CSequenceInstance* SequenceManager_GetInstance(int32_t index)
{
    return index >= 0 && index < SEQUENCE_INSTANCE_LIMIT ? s_instances[index] : nullptr;
}

// least real: runs the sequence's event script for the event.
void SequenceManager_PerformInstanceEvent(CSequenceInstance* instance, int32_t event)
{
    if (instance && event >= 0 && event < 32)
        instance->performedEvents |= 1u << event;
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

static CSequence** s_sequences;
static int32_t s_sequenceCount;

// least real: the "SEQN" table, read by the sequence loader.
CSequence* SequenceManager_GetSequence(int32_t index)
{
    return index >= 0 && index < s_sequenceCount ? s_sequences[index] : nullptr;
}

void SequenceManager_SetSequence(int32_t index, CSequence* sequence)
{
    if (index < 0)
        return;
    if (index >= s_sequenceCount) {
        if (!sequence)
            return;
        s_sequences = static_cast<CSequence**>(
            MemoryManager::ReAlloc(s_sequences, sizeof(CSequence*) * size_t(index + 1), __FILE__, __LINE__));
        s_sequenceCount = index + 1;
    }
    s_sequences[index] = sequence;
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
int32_t CSequenceTrack_FindKeysInRange(const CSequence*, const CSequenceBaseTrack* track, float, float,
    int32_t ranges[2][2])
{
    if (!track || track->keyCount <= 0)
        return 0;
    ranges[0][0] = 0;
    ranges[0][1] = track->keyCount;
    return 1;
}

// The sequence manager's instance and sequence tables.
#include "anim/sequence_manager.h"

#include <cstring>

#include "anim/anim_curve.h"
#include "anim/anim_setup.h"
#include "anim/sequence.h"
#include "anim/sequence_eval.h"
#include "anim/sequence_track.h"
#include "core/gc.h"
#include "core/memory_manager.h"

// Keeps the sequences and their running instances in two tables of pointers, indexed by number. A
// null slot is free and is reused, a table that is full grows by doubling, and an object stores
// its slot number as its index. Being in a table also means being a collector root: entering adds
// the root and leaving removes it, and the object itself is never deleted here. The last function
// is separate and turns a head move into index ranges of a track's keys.
struct InstanceTable {
    CSequenceInstance** slots;
    int32_t used;
    int32_t capacity;
};
static InstanceTable s_instances;

struct SequenceTable {
    CSequence** slots;
    // Counts filled slots, not the highest index, so walks over the table must run to capacity.
    int32_t used;
    int32_t capacity;
};
static SequenceTable s_sequences;

bool SequenceManager_Exists(int32_t index)
{
    return SequenceManager_GetSequence(index) != nullptr;
}

// Not a bound for indices: setting only index 5 in an empty table gives 1 used and a capacity of
// 8.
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
        // The added slots must read as null, since that is how a free slot is recognised.
        for (int32_t i = s_sequences.capacity; i < capacity; i++)
            s_sequences.slots[i] = nullptr;
        s_sequences.capacity = capacity;
    }
}

int32_t SequenceManager_AddSequence(CSequence* sequence)
{
    if (!sequence)
        return -1;
    GC_AddRoot(sequence); // before the table grows, as in SequenceManager_SetSequence
    // Growing when every slot is filled guarantees that the scan below meets a null one. This
    // relies on used matching the filled slots exactly.
    if (s_sequences.used == s_sequences.capacity)
        Sequences_Grow(s_sequences.capacity + 1);
    int32_t slot = 0;
    // Takes the lowest free slot, so the index of a removed sequence is handed out again.
    while (slot < s_sequences.capacity && s_sequences.slots[slot])
        slot++;
    s_sequences.slots[slot] = sequence;
    s_sequences.used++;
    sequence->index = slot;
    return slot;
}

CSequence* SequenceManager_NewSequence()
{
    auto* sequence = new CSequence();
    SequenceManager_AddSequence(sequence);
    return sequence;
}

// An empty or out-of-range index does nothing, which lets the callers here pass any index without
// checking first. The removed sequence keeps its old index value.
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

// Compares addresses only and never reads through the pointer it is given.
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
    // The old occupant leaves first, so its root is dropped and used is not raised twice for one
    // slot. A null sequence therefore just clears the slot.
    SequenceManager_RemoveSequence(index);
    if (!sequence)
        return;
    GC_AddRoot(sequence); // before the table grows: a collection there must not free the new sequence
    Sequences_Grow(index + 1);
    s_sequences.slots[index] = sequence;
    s_sequences.used++;
    sequence->index = index;
}

CSequence* SequenceManager_GetSequence(int32_t index)
{
    return index >= 0 && index < s_sequences.capacity ? s_sequences.slots[index] : nullptr;
}

// Unnamed sequences are skipped, and of several with the same name the one in the lowest slot
// wins.
CSequence* SequenceManager_FindSequence(const char* name)
{
    for (int32_t i = 0; name && i < s_sequences.capacity; i++) {
        CSequence* sequence = s_sequences.slots[i];
        if (sequence && sequence->name && std::strcmp(sequence->name, name) == 0)
            return sequence;
    }
    return nullptr;
}

void SequenceManager_FreeSequences()
{
    // Roots must be removed while the table still exists, because removal looks each sequence up
    // in it.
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
    SequenceManager_ResetPrototypes();
}

void SequenceManager_ResetPrototypes()
{
    // The property classes' prototypes notice a new game themselves (their rows' ids); the evaluation
    // node's holder does not.
    EvalNode_ResetPrototype();
}

CSequenceInstance* SequenceManager_CreateInstance()
{
    InstanceTable& t = s_instances;
    // The limit stops growth, not the use of free slots. Once the capacity has reached it and all
    // slots are filled, the loop below finds none and the caller gets null.
    if (t.used == t.capacity && t.capacity < SEQUENCE_INSTANCE_LIMIT) {
        int32_t capacity = t.capacity ? t.capacity * 2 : 1;
        t.slots = static_cast<CSequenceInstance**>(MemoryManager::ReAlloc(
            t.slots, sizeof(CSequenceInstance*) * size_t(capacity), __FILE__, __LINE__, false));
        for (int32_t i = t.capacity; i < capacity; i++)
            t.slots[i] = nullptr;
        t.capacity = capacity;
    }
    for (int32_t i = 0; i < t.capacity; i++) {
        if (t.slots[i])
            continue;
        auto* instance = new CSequenceInstance();
        instance->index = i;
        t.slots[i] = instance;
        t.used++;
        GC_AddRoot(instance);
        return instance;
    }
    return nullptr;
}

CSequenceInstance* SequenceManager_GetInstance(int32_t index)
{
    return index >= 0 && index < s_instances.capacity ? s_instances.slots[index] : nullptr;
}

void SequenceManager_DestroyInstance(CSequenceInstance* instance)
{
    if (!instance)
        return;
    // Done while the instance is still a root, and even if it turns out not to be in the table.
    instance->DestroyTrackInstances();
    instance->FreeSounds();
    for (int32_t i = 0; i < s_instances.capacity; i++) {
        if (s_instances.slots[i] == instance) {
            s_instances.slots[i] = nullptr;
            s_instances.used--;
            GC_RemoveRoot(instance);
            return;
        }
    }
}

void SequenceManager_DestroyAll()
{
    // The used count is not lowered per slot, as the whole table is reset at the end.
    for (int32_t i = 0; i < s_instances.capacity; i++) {
        if (CSequenceInstance* instance = s_instances.slots[i]) {
            s_instances.slots[i] = nullptr;
            GC_RemoveRoot(instance);
        }
    }
    MemoryManager::Free(s_instances.slots);
    s_instances = InstanceTable{};
}

int32_t CSequenceTrack_FindKeysInRange(const CSequence* sequence, CSequenceBaseTrack* track, float head,
    float previousHead, int32_t ranges[2][2])
{
    // Equal heads count as a forward move. When nothing is found, the caller's ranges are left
    // unwritten.
    int32_t first[2], last[2];
    if (!SequenceEval_FindTrackKeys(track, sequence, first, last, head, previousHead,
            head < previousHead ? -1.0f : 1.0f, 1.0f))
        return 0;
    int32_t count = 0;
    for (int32_t r = 0; r < 2; r++) {
        // Ranges found are packed from the front, so a hit only in the second one still lands in
        // ranges[0].
        if (first[r] == -1)
            continue;
        // A backward move gives first above last, so the pair is put in rising order with the end
        // made exclusive: first 4 and last 2 become 2 and 5. The direction of travel is lost here.
        ranges[count][0] = first[r] < last[r] ? first[r] : last[r];
        ranges[count][1] = (first[r] < last[r] ? last[r] : first[r]) + 1;
        count++;
    }
    return count;
}


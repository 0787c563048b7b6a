// With-statement iteration for compiled code: a snapshot of the instances a target designates,
// run last-collected first, with self set to each and other to the enclosing self.
#pragma once
#include <cstdint>

struct RValue;
class CInstance;

// Lives in the compiled function's frame. The snapshot holds [null, first, ..., second-last]; the
// last collected instance goes straight to self and the cursor walks down from the end. A single
// target needs no snapshot.
struct WithIterator {
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** snapshot;
    CInstance** cursor;
};

// The number of body runs: -1 (noone, global, local) or 0 skip the body. On a positive count self
// holds the first instance and other the old self. An unusable target kind raises "invalid with
// reference" and, while errors are caught, gives 0.
int32_t WithIterator_Begin(WithIterator* iterator, CInstance** self, CInstance** other, const RValue* target);
// Puts the next instance in self; false once the snapshot is used up. Inline: it runs once per body run.
inline bool WithIterator_Next(WithIterator* iterator, CInstance** self)
{
    if (!iterator->snapshot || iterator->cursor == iterator->snapshot)
        return false;
    CInstance* next = *--iterator->cursor;
    if (!next)
        return false;
    *self = next;
    return true;
}
// Frees the snapshot and restores self and other. Must run on every exit of the loop.
void WithIterator_End(WithIterator* iterator, CInstance** self, CInstance** other);

// Ends the loop when the scope is left, by a break, a return or an exception.
class WithIteratorScope {
public:
    WithIteratorScope(WithIterator* iterator, CInstance** self, CInstance** other)
        : m_iterator(iterator), m_self(self), m_other(other) {}
    ~WithIteratorScope() { WithIterator_End(m_iterator, m_self, m_other); }
    WithIteratorScope(const WithIteratorScope&) = delete;
    WithIteratorScope& operator=(const WithIteratorScope&) = delete;

private:
    WithIterator* m_iterator;
    CInstance** m_self;
    CInstance** m_other;
};

// The snapshot pieces the bytecode's pushenv shares: each gathers the active instances in the
// collection list (emptied first) and answers how many it holds.
int32_t WithSnapshot_CollectAll();
// An object's and its descendants' instances, then the matching ones of the pending object-change
// and activation lists; 0 for an unknown object.
int32_t WithSnapshot_CollectObject(int32_t objectIndex);
// Moves the collection into a new snapshot array when it holds two or more (else *snapshot is null)
// and empties it; returns the last collected instance, which runs first.
CInstance* WithSnapshot_Take(CInstance*** snapshot);

// Candidate pairs from one simultaneous descent of the tree against itself: every pair of leaf entries
// whose rectangles overlap is met once, where a search per instance would meet it from both sides and
// walk down from the root each time. The pairs are then put in the order those searches would give.
#include "instance/collision_join.h"

#include <algorithm>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "core/memory_manager.h"
#include "instance/instance.h"
#include "instance/object.h"
#include "instance/rtree.h"
#include "script/event.h"

namespace {

// A searcher is out of the check queue, and its place there holds SEARCHER_MARK - 2 * rank, one less when
// its leaf entry is not its box: every place in the queue, and the -1 of an instance out of it, is above.
// The mark is this pass's when the instance carries the pass number, so no pass need clear it.
constexpr int32_t SEARCHER_MARK = -2;

int32_t Searcher_Rank(const CInstance* instance, int32_t pass)
{
    int32_t mark = instance->m_checkPlace;
    return instance->i_collisionstamp == pass && mark <= SEARCHER_MARK ? (SEARCHER_MARK - mark) >> 1 : -1;
}

// A searcher whose leaf entry is out of step with its box (or that has none) searches with its box
// instead of owning the pairs met from the entry.
bool Searcher_OutOfStep(const CInstance* searcher)
{
    return ((SEARCHER_MARK - searcher->m_checkPlace) & 1) != 0;
}

// A leaf entry's place in the tree's depth-first order: the entry's index in each node on the way down
// from the root, three bits each. Every leaf is at level 0, so all places have as many digits and
// compare as numbers. Below the searcher's rank in one key: 96 bits hold 32 levels, and a tree of at
// least two entries a node needs more than 2^32 instances to be that deep.
using TreePlace = unsigned __int128;
constexpr int32_t PLACE_DIGIT_BITS = 3;
constexpr int32_t PLACE_BITS = 96;

TreePlace Place_Child(TreePlace place, int32_t index)
{
    return place << PLACE_DIGIT_BITS | TreePlace(index);
}

struct JoinCandidate {
    TreePlace key;  // the searcher's rank above the found entry's place
    CInstance* found;
};

// Two overlapping leaf entries, as the walk met them.
struct MetPair {
    CInstance* first;
    CInstance* second;
    TreePlace firstPlace;
    TreePlace secondPlace;
};

// The walk meets instances anywhere in memory: each pair waits this many meetings before it is looked
// at, its instances loading meanwhile.
constexpr int32_t PAIR_LAG = 32;

struct Join {
    int32_t pass;
    MetPair waiting[PAIR_LAG];
    int32_t waitingCount;
    int32_t nextWaiting;  // the oldest once all wait
    JoinCandidate* candidates;
    int32_t count;
    int32_t capacity;
    // The event answer for the pair of objects last asked about: the pairs meet few objects many times.
    const CObject* lastSearching;
    const CObject* lastFound;
    int32_t lastSearchingIndex;
    int32_t lastFoundIndex;
    bool lastAnswer;
};

// Kept from pass to pass, so that a settled frame allocates nothing.
struct JoinStorage {
    JoinCandidate* candidates;
    int32_t candidateCapacity;
    // Ranks of the searchers marked out of step since the last join.
    int32_t* outOfStep;
    int32_t outOfStepCount;
    int32_t outOfStepCapacity;
    // The candidates put in order: where each searcher's end, and the candidates by searcher.
    int32_t* rankEnds;
    int32_t rankEndsCapacity;
    JoinCandidate* ordered;
    int32_t orderedCapacity;
} s_storage;

// The block at least count items long, grown from what it was.
void* Storage_AtLeast(void* block, int32_t* capacity, int32_t count, size_t itemBytes)
{
    if (*capacity >= count)
        return block;
    MemoryManager::Free(block);
    *capacity = count;
    return MemoryManager::Alloc(itemBytes * size_t(count), __FILE__, __LINE__, false);
}

// The block twice as long (first items long at first), its items kept.
void* Storage_Doubled(void* block, int32_t* capacity, int32_t first, size_t itemBytes)
{
    *capacity = *capacity ? *capacity * 2 : first;
    size_t bytes = itemBytes * size_t(*capacity);
    return block ? MemoryManager::ReAlloc(block, bytes, __FILE__, __LINE__) : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false);
}

bool Rect_Overlap(const RTreeRect& a, const RTreeRect& b)
{
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

RTreeRect Box_Normalised(const InstanceBox& box)
{
    return RTreeRect{std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
                     std::max(box.top, box.bottom)};
}

bool Rect_Equal(const RTreeRect& a, const RTreeRect& b)
{
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}

// Either object has a collision event, own or inherited, with the other's object.
bool Join_HaveCollisionEvent(Join& join, const CInstance* s, const CInstance* f)
{
    if (s->m_object != join.lastSearching || f->m_object != join.lastFound || s->i_objindex != join.lastSearchingIndex
        || f->i_objindex != join.lastFoundIndex) {
        join.lastSearching = s->m_object;
        join.lastFound = f->m_object;
        join.lastSearchingIndex = s->i_objindex;
        join.lastFoundIndex = f->i_objindex;
        join.lastAnswer = (s->m_object && s->m_object->GetEvent(EVENT_COLLISION, f->i_objindex))
                          || (f->m_object && f->m_object->GetEvent(EVENT_COLLISION, s->i_objindex));
    }
    return join.lastAnswer;
}

void Join_Append(Join& join, const JoinCandidate& candidate)
{
    if (join.count == join.capacity)
        join.candidates = static_cast<JoinCandidate*>(
            Storage_Doubled(join.candidates, &join.capacity, 256, sizeof(JoinCandidate)));
    join.candidates[join.count++] = candidate;
}

// The searcher's find, unless the found instance searched before it.
void Join_Found(Join& join, CInstance* s, int32_t rank, CInstance* f, int32_t foundRank, TreePlace place)
{
    if (foundRank >= 0 && foundRank < rank)
        return;
    if (Join_HaveCollisionEvent(join, s, f))
        Join_Append(join, JoinCandidate{TreePlace(rank) << PLACE_BITS | place, f});
}

// Two overlapping leaf entries: the pair belongs to whichever searched first, unless that one searches
// with its box instead.
void Join_Pair(Join& join, CInstance* first, TreePlace firstPlace, CInstance* second, TreePlace secondPlace)
{
    int32_t firstRank = Searcher_Rank(first, join.pass), secondRank = Searcher_Rank(second, join.pass);
    if (firstRank >= 0 && (secondRank < 0 || firstRank < secondRank)) {
        if (!Searcher_OutOfStep(first))
            Join_Found(join, first, firstRank, second, secondRank, secondPlace);
    } else if (secondRank >= 0 && !Searcher_OutOfStep(second)) {
        Join_Found(join, second, secondRank, first, firstRank, firstPlace);
    }
}

// The object and its index; the stamp and the mark.
void Instance_Prefetch(const CInstance* instance)
{
    __builtin_prefetch(&instance->m_object);
    __builtin_prefetch(&instance->i_collisionstamp);
}

void Join_Meet(Join& join, CInstance* first, TreePlace firstPlace, CInstance* second, TreePlace secondPlace)
{
    Instance_Prefetch(first);
    Instance_Prefetch(second);
    MetPair& slot = join.waiting[join.nextWaiting];
    if (join.waitingCount == PAIR_LAG)
        Join_Pair(join, slot.first, slot.firstPlace, slot.second, slot.secondPlace);
    else
        join.waitingCount++;
    slot = MetPair{first, second, firstPlace, secondPlace};
    join.nextWaiting = (join.nextWaiting + 1) % PAIR_LAG;
}

void Join_MeetTheRest(Join& join)
{
    for (int32_t k = 0; k < join.waitingCount; k++) {
        const MetPair& pair = join.waiting[k];
        Join_Pair(join, pair.first, pair.firstPlace, pair.second, pair.secondPlace);
    }
    join.waitingCount = 0;
}

RTreeRect Rect_Intersection(const RTreeRect& a, const RTreeRect& b)
{
    return RTreeRect{std::max(a.minX, b.minX), std::max(a.minY, b.minY), std::min(a.maxX, b.maxX),
                     std::min(a.maxY, b.maxY)};
}

// The nodes lie anywhere in memory: a node's children are loaded together before the walk goes down.
void Node_PrefetchChild(const RTreeNode* node, int32_t i)
{
    const char* child = reinterpret_cast<const char*>(node->entries[i].child);
    for (size_t offset = 0; offset < sizeof(RTreeNode); offset += 64)
        __builtin_prefetch(child + offset);
}

// Bit i set when entry i of the node overlaps rect. The outcomes follow no pattern: tested without
// branches, a mispredicted jump is paid only per overlap found, not per test. Every slot is tested and
// the node's count masks the answer, so that the loop's end is not mispredicted either.
uint32_t Node_OverlapMask(const RTreeNode* node, const RTreeRect& rect)
{
    uint32_t mask = 0;
#if defined(__x86_64__)
    // Apart when min > other's max on either axis: the max-side tests turn round under bitwise not
    // (~a > ~b when b > a), so one signed compare of four lanes tests a whole rectangle.
    const __m128i flip = _mm_setr_epi32(0, 0, -1, -1);
    const __m128i other = _mm_xor_si128(_mm_setr_epi32(rect.maxX, rect.maxY, rect.minX, rect.minY), flip);
#pragma GCC unroll 6
    for (int32_t i = 0; i < RTREE_MAX_ENTRIES; i++) {
        __m128i e = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&node->entries[i].rect)), flip);
        mask |= uint32_t(_mm_movemask_epi8(_mm_cmpgt_epi32(e, other)) == 0) << i;
    }
#else
#pragma GCC unroll 6
    for (int32_t i = 0; i < RTREE_MAX_ENTRIES; i++) {
        const RTreeRect& e = node->entries[i].rect;
        mask |= uint32_t((e.minX <= rect.maxX) & (rect.minX <= e.maxX) & (e.minY <= rect.maxY) & (rect.minY <= e.maxY)) << i;
    }
#endif
    return mask & ((1u << node->count) - 1);
}

// The lowest set bit's index, cleared from the mask.
int32_t CollisionJoin_NextMask(uint32_t* mask)
{
    int32_t i = __builtin_ctz(*mask);
    *mask &= *mask - 1;
    return i;
}

// Two distinct nodes of one level, within the region where their rectangles in their parents overlap.
void Join_Across(Join& join, const RTreeNode* a, TreePlace placeA, const RTreeNode* b, TreePlace placeB,
                 const RTreeRect& region)
{
    uint32_t inA = Node_OverlapMask(a, region);
    if (!inA)
        return;
    uint32_t inB = Node_OverlapMask(b, region);
    if (!inB)
        return;
    if (a->level > 0) {
        for (uint32_t m = inA; m;)
            Node_PrefetchChild(a, CollisionJoin_NextMask(&m));
        for (uint32_t m = inB; m;)
            Node_PrefetchChild(b, CollisionJoin_NextMask(&m));
    }
    for (uint32_t ma = inA; ma;) {
        int32_t x = CollisionJoin_NextMask(&ma);
        const RTreeEntry& entryA = a->entries[x];
        for (uint32_t mb = Node_OverlapMask(b, entryA.rect) & inB; mb;) {
            int32_t y = CollisionJoin_NextMask(&mb);
            const RTreeEntry& entryB = b->entries[y];
            if (a->level == 0)
                Join_Meet(join, entryA.instance, Place_Child(placeA, x), entryB.instance, Place_Child(placeB, y));
            else
                Join_Across(join, entryA.child, Place_Child(placeA, x), entryB.child, Place_Child(placeB, y),
                            Rect_Intersection(entryA.rect, entryB.rect));
        }
    }
}

void Join_Within(Join& join, const RTreeNode* node, TreePlace place)
{
    if (node->level > 0) {
        for (int32_t i = 0; i < node->count; i++)
            Node_PrefetchChild(node, i);
    }
    for (int32_t i = 0; i < node->count; i++) {
        const RTreeEntry& entry = node->entries[i];
        if (node->level > 0)
            Join_Within(join, entry.child, Place_Child(place, i));
        for (uint32_t later = Node_OverlapMask(node, entry.rect) >> (i + 1) << (i + 1); later;) {
            int32_t j = CollisionJoin_NextMask(&later);
            if (node->level > 0)
                Join_Across(join, entry.child, Place_Child(place, i), node->entries[j].child, Place_Child(place, j),
                            Rect_Intersection(entry.rect, node->entries[j].rect));
            else
                Join_Meet(join, entry.instance, Place_Child(place, i), node->entries[j].instance, Place_Child(place, j));
        }
    }
}

// A searcher out of step with its leaf entry searches for itself.
void Join_Search(Join& join, const RTreeNode* node, TreePlace place, const RTreeRect& rect, CInstance* s, int32_t rank)
{
    for (int32_t i = 0; i < node->count; i++) {
        if (!Rect_Overlap(node->entries[i].rect, rect))
            continue;
        if (node->level > 0) {
            Join_Search(join, node->entries[i].child, Place_Child(place, i), rect, s, rank);
        } else if (node->entries[i].instance != s) {
            CInstance* f = node->entries[i].instance;
            Join_Found(join, s, rank, f, Searcher_Rank(f, join.pass), Place_Child(place, i));
        }
    }
}

void OutOfStep_Append(int32_t rank)
{
    JoinStorage& storage = s_storage;
    if (storage.outOfStepCount == storage.outOfStepCapacity)
        storage.outOfStep = static_cast<int32_t*>(
            Storage_Doubled(storage.outOfStep, &storage.outOfStepCapacity, 64, sizeof(int32_t)));
    storage.outOfStep[storage.outOfStepCount++] = rank;
}

int32_t Candidate_Rank(const JoinCandidate& candidate)
{
    return int32_t(candidate.key >> PLACE_BITS);
}

// The candidates by searcher in one counting pass, then each searcher's few finds by place.
void Candidates_Emit(const Join& join, CInstance* const* searchers, int32_t count, CollisionPairSink sink)
{
    JoinStorage& storage = s_storage;
    storage.rankEnds = static_cast<int32_t*>(
        Storage_AtLeast(storage.rankEnds, &storage.rankEndsCapacity, count + 1, sizeof(int32_t)));
    storage.ordered = static_cast<JoinCandidate*>(
        Storage_AtLeast(storage.ordered, &storage.orderedCapacity, join.count, sizeof(JoinCandidate)));
    int32_t* ends = storage.rankEnds;
    JoinCandidate* ordered = storage.ordered;
    std::fill(ends, ends + count + 1, 0);
    for (int32_t k = 0; k < join.count; k++)
        ends[Candidate_Rank(join.candidates[k]) + 1]++;
    for (int32_t rank = 1; rank <= count; rank++)
        ends[rank] += ends[rank - 1];
    // Each searcher's start moves on to its end.
    for (int32_t k = 0; k < join.count; k++)
        ordered[ends[Candidate_Rank(join.candidates[k])]++] = join.candidates[k];
    auto before = [](const JoinCandidate& x, const JoinCandidate& y) { return x.key < y.key; };
    int32_t begin = 0;
    for (int32_t rank = 0; rank < count; rank++) {
        int32_t end = ends[rank];
        std::sort(ordered + begin, ordered + end, before);
        for (int32_t k = begin; k < end; k++)
            sink(searchers[rank], ordered[k].found);
        begin = end;
    }
}

}  // namespace

void CollisionJoin_Mark(CInstance* instance, int32_t rank, int32_t pass)
{
    const RTreeNode* leaf = instance->m_treeLeaf;
    bool inStep = leaf && Rect_Equal(leaf->entries[instance->m_treeSlot].rect, Box_Normalised(instance->i_bbox));
    instance->m_checkPlace = SEARCHER_MARK - 2 * rank - (inStep ? 0 : 1);
    instance->i_collisionstamp = pass;
    if (!inStep)
        OutOfStep_Append(rank);
}

void CollisionJoin_Candidates(RTree* tree, CInstance* const* searchers, int32_t count, int32_t pass,
                              CollisionPairSink sink)
{
    if (count <= 0 || !tree->m_root) {
        s_storage.outOfStepCount = 0;
        return;
    }
    Join join{};
    join.pass = pass;
    join.lastSearchingIndex = join.lastFoundIndex = -1;
    join.candidates = s_storage.candidates;
    join.capacity = s_storage.candidateCapacity;
    Join_Within(join, tree->m_root, 0);
    Join_MeetTheRest(join);
    for (int32_t k = 0; k < s_storage.outOfStepCount; k++) {
        int32_t rank = s_storage.outOfStep[k];
        Join_Search(join, tree->m_root, 0, Box_Normalised(searchers[rank]->i_bbox), searchers[rank], rank);
    }
    s_storage.outOfStepCount = 0;
    Candidates_Emit(join, searchers, count, sink);
    s_storage.candidates = join.candidates;
    s_storage.candidateCapacity = join.capacity;
}

void CollisionJoin_Free()
{
    MemoryManager::Free(s_storage.candidates);
    MemoryManager::Free(s_storage.outOfStep);
    MemoryManager::Free(s_storage.rankEnds);
    MemoryManager::Free(s_storage.ordered);
    s_storage = JoinStorage{};
}

// Candidate pairs from one simultaneous descent of the tree against itself: every pair of leaf entries
// whose rectangles overlap is met once, where a search per instance would meet it from both sides and
// walk down from the root each time. The pairs are then put in the order those searches would give.
#include "instance/collision_join.h"

#include <algorithm>

#include "core/memory_manager.h"
#include "instance/instance.h"
#include "instance/object.h"
#include "instance/rtree.h"
#include "script/event.h"

namespace {

// Searchers carry -2 - rank; every pass number, and the -1 of an instance that never searched, is above.
constexpr int32_t SEARCHER_MARK = -2;

int32_t Searcher_Rank(const CInstance* instance)
{
    return instance->i_collisionstamp <= SEARCHER_MARK ? SEARCHER_MARK - instance->i_collisionstamp : -1;
}

struct JoinCandidate {
    CInstance* searching;
    CInstance* found;
    const RTreeNode* leaf;  // the found instance's leaf and entry, for the order among one searcher's finds
    int32_t entry;
    int32_t rank;
};

struct Join {
    int32_t pass;
    // Per rank: the searcher's leaf entry holds its current box, so pairs met from its entry are its own.
    uint8_t* matched;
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
    uint8_t* matched;
    int32_t matchedCapacity;
} s_storage;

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
    if (join.count == join.capacity) {
        int32_t capacity = join.capacity ? join.capacity * 2 : 256;
        size_t bytes = sizeof(JoinCandidate) * size_t(capacity);
        join.candidates = static_cast<JoinCandidate*>(
            join.candidates ? MemoryManager::ReAlloc(join.candidates, bytes, __FILE__, __LINE__)
                            : MemoryManager::Alloc(bytes, __FILE__, __LINE__, false));
        join.capacity = capacity;
    }
    join.candidates[join.count++] = candidate;
}

// The searcher's find, unless the found instance searched before it or carries the pass number.
void Join_Found(Join& join, CInstance* s, int32_t rank, CInstance* f, const RTreeNode* leaf, int32_t entry)
{
    int32_t foundRank = Searcher_Rank(f);
    if (foundRank >= 0 ? foundRank < rank : f->i_collisionstamp == join.pass)
        return;
    if (Join_HaveCollisionEvent(join, s, f))
        Join_Append(join, JoinCandidate{s, f, leaf, entry, rank});
}

// Two overlapping leaf entries: the pair belongs to whichever searched first.
void Join_Pair(Join& join, const RTreeNode* a, int32_t i, const RTreeNode* b, int32_t j)
{
    CInstance* first = a->entries[i].instance;
    CInstance* second = b->entries[j].instance;
    int32_t firstRank = Searcher_Rank(first), secondRank = Searcher_Rank(second);
    if (firstRank >= 0 && (secondRank < 0 || firstRank < secondRank))
        Join_Found(join, first, firstRank, second, b, j);
    else if (secondRank >= 0)
        Join_Found(join, second, secondRank, first, a, i);
}

RTreeRect Rect_Intersection(const RTreeRect& a, const RTreeRect& b)
{
    return RTreeRect{std::max(a.minX, b.minX), std::max(a.minY, b.minY), std::min(a.maxX, b.maxX),
                     std::min(a.maxY, b.maxY)};
}

// The entries of the node that reach into the region: only they can meet the other node's.
int32_t Node_EntriesIn(const RTreeNode* node, const RTreeRect& region, int32_t* out)
{
    int32_t n = 0;
    for (int32_t i = 0; i < node->count; i++)
        if (Rect_Overlap(node->entries[i].rect, region))
            out[n++] = i;
    return n;
}

// Two distinct nodes of one level, within the region where their rectangles in their parents overlap.
void Join_Across(Join& join, const RTreeNode* a, const RTreeNode* b, const RTreeRect& region)
{
    int32_t inA[RTREE_MAX_ENTRIES], inB[RTREE_MAX_ENTRIES];
    int32_t countA = Node_EntriesIn(a, region, inA);
    if (!countA)
        return;
    int32_t countB = Node_EntriesIn(b, region, inB);
    for (int32_t x = 0; x < countA; x++) {
        const RTreeRect& rectA = a->entries[inA[x]].rect;
        for (int32_t y = 0; y < countB; y++) {
            const RTreeRect& rectB = b->entries[inB[y]].rect;
            if (!Rect_Overlap(rectA, rectB))
                continue;
            if (a->level == 0)
                Join_Pair(join, a, inA[x], b, inB[y]);
            else
                Join_Across(join, a->entries[inA[x]].child, b->entries[inB[y]].child, Rect_Intersection(rectA, rectB));
        }
    }
}

void Join_Within(Join& join, const RTreeNode* node)
{
    if (node->level > 0) {
        for (int32_t i = 0; i < node->count; i++) {
            Join_Within(join, node->entries[i].child);
            for (int32_t j = i + 1; j < node->count; j++)
                if (Rect_Overlap(node->entries[i].rect, node->entries[j].rect))
                    Join_Across(join, node->entries[i].child, node->entries[j].child,
                                Rect_Intersection(node->entries[i].rect, node->entries[j].rect));
        }
        return;
    }
    // The leaf's instances lie anywhere in memory: their loads are started together, not one by one.
    for (int32_t i = 0; i < node->count; i++) {
        __builtin_prefetch(&node->entries[i].instance->i_collisionstamp);
        __builtin_prefetch(&node->entries[i].instance->i_bbox);
    }
    for (int32_t i = 0; i < node->count; i++) {
        const CInstance* instance = node->entries[i].instance;
        int32_t rank = Searcher_Rank(instance);
        if (rank >= 0 && Rect_Equal(node->entries[i].rect, Box_Normalised(instance->i_bbox)))
            join.matched[rank] = 1;
        for (int32_t j = i + 1; j < node->count; j++)
            if (Rect_Overlap(node->entries[i].rect, node->entries[j].rect))
                Join_Pair(join, node, i, node, j);
    }
}

// A searcher whose box is not its leaf entry's (or that has none) searches for itself.
void Join_Search(Join& join, const RTreeNode* node, const RTreeRect& rect, CInstance* s, int32_t rank)
{
    for (int32_t i = 0; i < node->count; i++) {
        if (!Rect_Overlap(node->entries[i].rect, rect))
            continue;
        if (node->level > 0)
            Join_Search(join, node->entries[i].child, rect, s, rank);
        else if (node->entries[i].instance != s)
            Join_Found(join, s, rank, node->entries[i].instance, node, i);
    }
}

int32_t Node_IndexInParent(const RTreeNode* node)
{
    const RTreeNode* parent = node->parent;
    int32_t i = 0;
    while (parent->entries[i].child != node)
        i++;
    return i;
}

// Leaf entries in the tree's depth-first order; every leaf is at level 0, so two leaves meet at the
// same height on the way up.
bool Entry_Before(const RTreeNode* a, int32_t i, const RTreeNode* b, int32_t j)
{
    if (a == b)
        return i < j;
    while (a->parent != b->parent) {
        a = a->parent;
        b = b->parent;
    }
    return Node_IndexInParent(a) < Node_IndexInParent(b);
}

bool Candidate_Before(const JoinCandidate& x, const JoinCandidate& y)
{
    if (x.rank != y.rank)
        return x.rank < y.rank;
    return Entry_Before(x.leaf, x.entry, y.leaf, y.entry);
}

}  // namespace

void CollisionJoin_Mark(CInstance* instance, int32_t rank)
{
    instance->i_collisionstamp = SEARCHER_MARK - rank;
}

void CollisionJoin_Candidates(RTree* tree, CInstance* const* searchers, int32_t count, int32_t pass,
                              CollisionPairSink sink)
{
    if (count <= 0 || !tree->m_root)
        return;
    Join join{};
    join.pass = pass;
    join.lastSearchingIndex = join.lastFoundIndex = -1;
    if (s_storage.matchedCapacity < count) {
        MemoryManager::Free(s_storage.matched);
        s_storage.matched = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(count), __FILE__, __LINE__, false));
        s_storage.matchedCapacity = count;
    }
    join.matched = s_storage.matched;
    std::fill(join.matched, join.matched + count, uint8_t(0));
    join.candidates = s_storage.candidates;
    join.capacity = s_storage.candidateCapacity;
    Join_Within(join, tree->m_root);
    // A searcher out of step with its leaf entry drops the pairs met from that entry and searches with its box.
    int32_t unmatched = 0;
    for (int32_t rank = 0; rank < count; rank++)
        unmatched += join.matched[rank] == 0;
    if (unmatched) {
        int32_t kept = 0;
        for (int32_t k = 0; k < join.count; k++)
            if (join.matched[join.candidates[k].rank])
                join.candidates[kept++] = join.candidates[k];
        join.count = kept;
        for (int32_t rank = 0; rank < count; rank++)
            if (!join.matched[rank])
                Join_Search(join, tree->m_root, Box_Normalised(searchers[rank]->i_bbox), searchers[rank], rank);
    }
    std::sort(join.candidates, join.candidates + join.count, Candidate_Before);
    for (int32_t k = 0; k < join.count; k++)
        sink(join.candidates[k].searching, join.candidates[k].found);
    s_storage.candidates = join.candidates;
    s_storage.candidateCapacity = join.capacity;
}

void CollisionJoin_Free()
{
    MemoryManager::Free(s_storage.candidates);
    MemoryManager::Free(s_storage.matched);
    s_storage = JoinStorage{};
}

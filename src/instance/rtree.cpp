// The instance R-tree: insertion with quadratic split, removal with re-insertion, rectangle search and
// the node pool.
#include "instance/rtree.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "instance/instance.h"

namespace {

// The area the tree compares, in float.
float Rect_Area(const RTreeRect& r)
{
    // Widening to int64_t before subtracting keeps extreme edges from overflowing: 2000000000
    // minus -2000000000 is 4000000000, too large for int32_t. The size is max minus min, so a box
    // one unit wide, with minX equal to maxX, has area 0.
    return float(int64_t(r.maxX) - r.minX) * float(int64_t(r.maxY) - r.minY);
}

bool Rect_Overlap(const RTreeRect& a, const RTreeRect& b)
{
    // Touching edges overlap: 0..10 and 10..20 pass because 10 <= 10.
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

RTreeEntry* Node_EntryInParent(const RTreeNode* node)
{
    // Needs a node with a parent; the root has none, so RemoveFromNode stops its walk before
    // asking for it.
    return &node->parent->entries[node->indexInParent];
}

// Every instance under node forgets its leaf.
void Node_ReleaseInstances(const RTreeNode* node)
{
    for (int32_t i = 0; i < node->count; i++) {
        if (node->level > 0)
            Node_ReleaseInstances(node->entries[i].child);
        else
            node->entries[i].instance->m_treeLeaf = nullptr;
    }
}

}  // namespace

RTreeRect RTreeRect_Union(RTreeRect a, RTreeRect b)
{
    return RTreeRect{a.minX < b.minX ? a.minX : b.minX, a.minY < b.minY ? a.minY : b.minY,
                     a.maxX > b.maxX ? a.maxX : b.maxX, a.maxY > b.maxY ? a.maxY : b.maxY};
}

RTreeRect RTreeNode_Cover(const RTreeNode* node)
{
    if (node->count <= 0)
        return RTreeRect{0, 0, 0, 0};
    // Starting from the first entry instead of a zero rectangle keeps the origin out of the cover
    // when no entry reaches it.
    RTreeRect cover = node->entries[0].rect;
    for (int32_t i = 1; i < node->count; i++)
        cover = RTreeRect_Union(cover, node->entries[i].rect);
    return cover;
}

void* RTree::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void RTree::operator delete(void* block)
{
    MemoryManager::Free(block);
}

// At least one node per block, so a block NewNode has just allocated has room for the node it
// hands out.
RTree::RTree(int32_t nodesPerBlock)
    : m_root(nullptr), m_blocks(nullptr), m_blockCount(0), m_nodesPerBlock(nodesPerBlock > 0 ? nodesPerBlock : 1),
      m_usedInLastBlock(0), m_freeList(nullptr), m_searching(0)
{
    m_root = NewNode();
    // NewNode leaves the level at -1; an empty tree is a single leaf.
    m_root->level = 0;
}

RTree::~RTree()
{
    // Must come before the blocks are freed: it walks the nodes, and instances that outlive the
    // tree would otherwise keep pointers into freed memory.
    Node_ReleaseInstances(m_root);
    for (int32_t i = 0; i < m_blockCount; i++)
        MemoryManager::Free(m_blocks[i]);
    MemoryManager::Free(m_blocks);
}

RTreeNode* RTree::NewNode()
{
    RTreeNode* node = m_freeList;
    if (node) {
        // The link overlays the node's leading fields, which are not a pointer, so it is copied as
        // bytes; the assignments below then give those fields fresh values.
        std::memcpy(&m_freeList, static_cast<const void*>(node), sizeof(RTreeNode*));
    } else {
        if (m_blockCount == 0 || m_usedInLastBlock == m_nodesPerBlock) {
            // Only the array of block pointers is reallocated. The nodes never move, so the
            // pointers held by parents, children and instances stay valid.
            m_blocks = static_cast<RTreeNode**>(
                m_blocks ? MemoryManager::ReAlloc(m_blocks, sizeof(RTreeNode*) * size_t(m_blockCount + 1), __FILE__, __LINE__)
                         : MemoryManager::Alloc(sizeof(RTreeNode*), __FILE__, __LINE__, false));
            m_blocks[m_blockCount++] = static_cast<RTreeNode*>(
                MemoryManager::Alloc(sizeof(RTreeNode) * size_t(m_nodesPerBlock), __FILE__, __LINE__, true));
            m_usedInLastBlock = 0;
        }
        node = &m_blocks[m_blockCount - 1][m_usedInLastBlock++];
    }
    node->count = 0;
    node->level = -1;
    node->indexInParent = 0;
    node->parent = nullptr;
    return node;
}

void RTree::FreeNode(RTreeNode* node)
{
    // This overwrites the node's count, so its entries must have been dealt with before it is
    // freed.
    std::memcpy(static_cast<void*>(node), &m_freeList, sizeof(RTreeNode*));
    m_freeList = node;
}

bool RTree::RefusesChange() const
{
    if (!m_searching)
        return false;
#ifdef VANTREL_CHECKED
    std::fprintf(stderr, "The instance tree was changed during a search of it\n");
    std::abort();
#endif
    // Callers take true as an order to leave the tree untouched and report failure.
    return true;
}

void RTree::Adopt(RTreeNode* node, int32_t i)
{
    // Has to run after each store of an entry into a slot. Removal finds entries through these
    // back links alone, so a stale slot would remove the wrong entry.
    const RTreeEntry& entry = node->entries[i];
    if (node->level == 0) {
        entry.instance->m_treeLeaf = node;
        entry.instance->m_treeSlot = i;
    } else {
        entry.child->parent = node;
        entry.child->indexInParent = int16_t(i);
    }
}

bool RTree::AddEntry(RTreeNode* node, const RTreeEntry& entry, RTreeNode** split)
{
    if (node->count < RTREE_MAX_ENTRIES) {
        node->entries[node->count] = entry;
        Adopt(node, node->count++);
        return false;
    }
    SplitNode(node, entry, split);
    return true;
}

// Quadratic split of the node's entries and one more over the node and a new node of its level.
void RTree::SplitNode(RTreeNode* node, const RTreeEntry& entry, RTreeNode** split)
{
    constexpr int32_t total = RTREE_MAX_ENTRIES + 1;
    // With 7 entries and a minimum of 2, a group may take at most 5, which leaves the other its
    // minimum.
    constexpr int32_t groupLimit = total - RTREE_MIN_ENTRIES;
    RTreeEntry all[total];
    float areas[total];
    for (int32_t i = 0; i < RTREE_MAX_ENTRIES; i++)
        all[i] = node->entries[i];
    all[RTREE_MAX_ENTRIES] = entry;
    RTreeRect everything = all[0].rect;
    for (int32_t i = 0; i < total; i++) {
        areas[i] = Rect_Area(all[i].rect);
        everything = RTreeRect_Union(everything, all[i].rect);
    }

    // The seeds are the pair that would waste the most area together; a later pair must waste more.
    float worst = -Rect_Area(everything) - 1;
    // Stand if no pair beats the starting value; either way the two seeds differ, as j starts past
    // i.
    int32_t seed0 = 0, seed1 = 1;
    for (int32_t i = 0; i < total - 1; i++)
        for (int32_t j = i + 1; j < total; j++) {
            // Two 10 by 10 boxes with a gap of 10 between them have a union of 30 by 10, so the
            // waste is 300 - 100 - 100 = 100. Two identical ones give 100 - 200 = -100, which is
            // why the search starts from a negative value.
            float waste = Rect_Area(RTreeRect_Union(all[i].rect, all[j].rect)) - areas[i] - areas[j];
            if (waste > worst) {
                worst = waste;
                seed0 = i;
                seed1 = j;
            }
        }

    int32_t group[total];
    int32_t counts[2] = {0, 0};
    RTreeRect cover[2];
    float coverArea[2];
    for (int32_t& g : group)
        g = -1;
    int32_t assigned = 0;
    auto assign = [&](int32_t i, int32_t g) {
        // A group's cover has no value until its first entry, so that entry's rectangle is taken
        // as it is.
        cover[g] = counts[g] ? RTreeRect_Union(cover[g], all[i].rect) : all[i].rect;
        coverArea[g] = Rect_Area(cover[g]);
        group[i] = g;
        counts[g]++;
        assigned++;
    };
    assign(seed0, 0);
    assign(seed1, 1);
    while (assigned < total && counts[0] < groupLimit && counts[1] < groupLimit) {
        int32_t best = -1, bestGroup = 0;
        float bestDifference = -1;
        for (int32_t i = 0; i < total; i++) {
            if (group[i] >= 0)
                continue;
            float growth0 = Rect_Area(RTreeRect_Union(cover[0], all[i].rect)) - coverArea[0];
            float growth1 = Rect_Area(RTreeRect_Union(cover[1], all[i].rect)) - coverArea[1];
            float difference = growth1 - growth0;
            // A positive difference means group 1 would grow more, so the entry prefers group 0; a
            // tie also goes to 0.
            int32_t preferred = difference >= 0 ? 0 : 1;
            float magnitude = std::fabs(difference);
            // The entry with the strongest preference is placed first, while the covers are still
            // small. On equal strength a later entry wins only if its group has fewer entries than
            // the current choice's. Starting from -1 makes the first unassigned entry always
            // qualify.
            if (magnitude > bestDifference || (magnitude == bestDifference && counts[preferred] < counts[bestGroup])) {
                best = i;
                bestDifference = magnitude;
                bestGroup = preferred;
            }
        }
        assign(best, bestGroup);
    }
    if (assigned < total) {
        // One group is full, so what is left goes to the other without comparing growth: at 5 and
        // 1, the last entry makes it 5 and 2.
        int32_t rest = counts[0] >= groupLimit ? 1 : 0;
        for (int32_t i = 0; i < total; i++)
            if (group[i] < 0)
                assign(i, rest);
    }

    RTreeNode* other = NewNode();
    // Needed before Adopt, which at any level but 0 would treat a leaf's instance as a child node.
    other->level = node->level;
    // The node is refilled in place and keeps its own parent and index. The new node gets its
    // parent later, when the caller adds it to a node or Root_Grow puts a root over it.
    node->count = 0;
    for (int32_t i = 0; i < total; i++) {
        RTreeNode* target = group[i] == 0 ? node : other;
        target->entries[target->count] = all[i];
        Adopt(target, target->count++);
    }
    *split = other;
}

bool RTree::InsertIntoNode(RTreeNode* node, const RTreeEntry& entry, int32_t level, RTreeNode** split)
{
    // Instances go in at level 0. Entries of a detached node go in at that node's level, which
    // keeps all leaves at the same depth.
    if (node->level <= level)
        return AddEntry(node, entry, split);
    // The branch needing the least enlargement; then the smaller; then the earlier.
    int32_t chosen = 0;
    float bestGrowth = 0, bestArea = 0;
    for (int32_t i = 0; i < node->count; i++) {
        float area = Rect_Area(node->entries[i].rect);
        float growth = Rect_Area(RTreeRect_Union(node->entries[i].rect, entry.rect)) - area;
        if (i == 0 || growth < bestGrowth || (growth == bestGrowth && area < bestArea)) {
            chosen = i;
            bestGrowth = growth;
            bestArea = area;
        }
    }
    RTreeEntry& branch = node->entries[chosen];
    RTreeNode* childSplit = nullptr;
    if (!InsertIntoNode(branch.child, entry, level, &childSplit)) {
        // The child only gained this entry, so extending the rectangle keeps it the exact cover
        // without reading the child again.
        branch.rect = RTreeRect_Union(branch.rect, entry.rect);
        return false;
    }
    // The split moved some of the child's entries away, so its cover may have shrunk and is
    // computed afresh. The new sibling then needs an entry here, which may split this node in
    // turn.
    branch.rect = RTreeNode_Cover(branch.child);
    return AddEntry(node, RTreeEntry{RTreeNode_Cover(childSplit), {.child = childSplit}}, split);
}

void RTree::InsertEntry(const RTreeEntry& entry, int32_t level)
{
    RTreeNode* split = nullptr;
    if (InsertIntoNode(m_root, entry, level, &split))
        Root_Grow(split);
}

void RTree::Root_Grow(RTreeNode* split)
{
    // The tree gets taller only here, at the top, so every leaf gains one level of depth together.
    RTreeNode* root = NewNode();
    root->level = m_root->level + 1;
    root->entries[0] = RTreeEntry{RTreeNode_Cover(m_root), {.child = m_root}};
    root->entries[1] = RTreeEntry{RTreeNode_Cover(split), {.child = split}};
    root->count = 2;
    Adopt(root, 0);
    Adopt(root, 1);
    m_root = root;
}

bool RTree::Insert(RTreeRect rect, CInstance* instance, int32_t level)
{
    if (RefusesChange())
        return false;
    // An instance that moves has to be removed first: a second insertion would overwrite the leaf
    // and slot by which its first entry is found.
    InsertEntry(RTreeEntry{rect, {.instance = instance}}, level);
    return true;
}

// The entry leaves its leaf; on the way up each ancestor's rectangle becomes its child's cover, or an
// under-full child is detached and its entries go in again, the highest detached node first. Every
// rectangle above a node is its child's exact cover, so where a node keeps enough entries and its cover
// comes out unchanged, nothing above it changes.
void RTree::RemoveFromNode(RTreeNode* leaf, int32_t i)
{
    // Must precede the next line, which overwrites this slot with the last entry.
    leaf->entries[i].instance->m_treeLeaf = nullptr;
    // The last entry fills the gap, so entries stay contiguous but not in order. If the removed
    // one was last, nothing moved and no links need renewing.
    leaf->entries[i] = leaf->entries[--leaf->count];
    if (i < leaf->count)
        Adopt(leaf, i);
    // At most one node per level is detached, and nodes below the root hold at least 2 entries, so
    // 64 levels are out of reach.
    RTreeNode* detached[64];
    int32_t detachedCount = 0;
    // The root is exempt from the minimum. A detached node keeps its parent pointer, which the
    // loop still needs to climb on.
    for (RTreeNode* node = leaf; node->parent; node = node->parent) {
        RTreeNode* parent = node->parent;
        RTreeEntry* branch = Node_EntryInParent(node);
        if (node->count >= RTREE_MIN_ENTRIES) {
            RTreeRect cover = RTreeNode_Cover(node);
            if (RTreeRect_Equal(branch->rect, cover))
                break;
            branch->rect = cover;
            continue;
        }
        detached[detachedCount++] = node;
        int32_t index = node->indexInParent;
        *branch = parent->entries[--parent->count];
        // The parent's last branch moved into the gap, so that child must learn its new index.
        if (index < parent->count)
            Adopt(parent, index);
    }
    for (int32_t n = detachedCount - 1; n >= 0; n--) {
        RTreeNode* node = detached[n];
        for (int32_t k = 0; k < node->count; k++)
            InsertEntry(node->entries[k], node->level);
        // Freed only after its entries are back in, since an insertion that splits could otherwise
        // take this node from the free list while it is being read.
        FreeNode(node);
    }
    // A root with a single branch is dropped and its child takes over, making the tree one level
    // shorter. A leaf root may hold any number of entries, even none.
    if (m_root->level > 0 && m_root->count == 1) {
        RTreeNode* old = m_root;
        m_root = old->entries[0].child;
        m_root->parent = nullptr;
        FreeNode(old);
    }
}

RTreeNode* RTree::ChangeableLeafOf(const CInstance* instance)
{
    if (RefusesChange())
        return nullptr;
    return instance->m_treeLeaf;
}

bool RTree::Remove(CInstance* instance)
{
    RTreeNode* leaf = ChangeableLeafOf(instance);
    if (!leaf)
        return false;
    RemoveFromNode(leaf, instance->m_treeSlot);
    return true;
}

static bool RTree_SearchNode(const RTreeNode* node, const RTreeRect& rect, int32_t* found, RTreeVisitor visitor,
                             void* data)
{
    if (node->level > 0) {
        for (int32_t i = 0; i < node->count; i++)
            if (Rect_Overlap(node->entries[i].rect, rect)
                && !RTree_SearchNode(node->entries[i].child, rect, found, visitor, data))
                return false;
        return true;
    }
    for (int32_t i = 0; i < node->count; i++) {
        if (!Rect_Overlap(node->entries[i].rect, rect))
            continue;
        (*found)++;
        // The entry is counted before the visitor runs, so the one that stops the search is
        // included.
        if (!visitor(node->entries[i].instance, data))
            return false;
    }
    return true;
}

bool RTree_Search(RTree* tree, RTreeNode* node, RTreeRect rect, int32_t* found, RTreeVisitor visitor, void* data)
{
    if (!tree || !node)
        return true;
    // The destructor lowers the count on every way out, even if the visitor throws; otherwise the
    // tree would refuse changes for good.
    struct SearchMark {
        RTree* tree;
        ~SearchMark() { tree->m_searching--; }
    } mark{tree};
    // A count and not a flag, because a visitor may search the tree itself: when the inner search
    // ends, the outer one still blocks changes.
    tree->m_searching++;
    return RTree_SearchNode(node, rect, found, visitor, data);
}

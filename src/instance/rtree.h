// The instance R-tree: integer boxes of instances, 2 to 6 entries a node, quadratic split, removal
// with re-insertion of under-full nodes; nodes from a pool of blocks with a free list. Each instance
// carries its leaf and its entry's place there (an instance is in one tree at a time), so a removal walks
// up from its leaf instead of searching down for it, and never misses a box that changed since.
#pragma once
#include <cstddef>
#include <cstdint>

class CInstance;

constexpr int32_t RTREE_MAX_ENTRIES = 6;
constexpr int32_t RTREE_MIN_ENTRIES = 2;
constexpr int32_t RTREE_NODES_PER_BLOCK = 1024;

// Edges inclusive.
struct RTreeRect {
    int32_t minX;
    int32_t minY;
    int32_t maxX;
    int32_t maxY;
};

struct RTreeNode;

// A child node in internal nodes, an instance in leaves: one word for either keeps a node's six
// rectangles in fewer cache lines.
struct RTreeEntry {
    RTreeRect rect;
    union {
        RTreeNode* child;
        CInstance* instance;
    };
};

struct RTreeNode {
    int32_t count;
    int16_t level;          // 0 for a leaf, -1 while fresh
    int16_t indexInParent;  // the entry of the parent that holds it (any value at the root)
    RTreeNode* parent;      // null at the root
    RTreeEntry entries[RTREE_MAX_ENTRIES];
};

class RTree {
public:
    explicit RTree(int32_t nodesPerBlock);
    // The instances still in the tree forget their leaves.
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;
    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Adds the instance at level 0; false when refused during a search.
    bool Insert(RTreeRect rect, CInstance* instance, int32_t level);
    // False when the instance is not in the tree, or when refused during a search.
    bool Remove(CInstance* instance);

    RTreeNode* m_root;
    RTreeNode** m_blocks;
    int32_t m_blockCount;
    int32_t m_nodesPerBlock;
    int32_t m_usedInLastBlock;
    RTreeNode* m_freeList;  // linked through each free node's first word
    int32_t m_searching;    // nested searches under way; the tree refuses changes meanwhile

private:
    RTreeNode* NewNode();
    void FreeNode(RTreeNode* node);
    bool RefusesChange() const;
    void InsertEntry(const RTreeEntry& entry, int32_t level);
    // A root over the old root and the node split from it.
    void Root_Grow(RTreeNode* split);
    // True when node split; *split then holds the new node.
    bool InsertIntoNode(RTreeNode* node, const RTreeEntry& entry, int32_t level, RTreeNode** split);
    bool AddEntry(RTreeNode* node, const RTreeEntry& entry, RTreeNode** split);
    void SplitNode(RTreeNode* node, const RTreeEntry& entry, RTreeNode** split);
    // Records where the node's entry i now lives: its instance's leaf and place, or its child's parent and
    // place there.
    void Adopt(RTreeNode* node, int32_t i);
    // The instance's leaf; null when it is not in the tree or the tree refuses changes.
    RTreeNode* ChangeableLeafOf(const CInstance* instance);
    void RemoveFromNode(RTreeNode* leaf, int32_t i);
};

// Returns false to stop the search.
using RTreeVisitor = bool (*)(CInstance* instance, void* data);

// Visits every leaf entry under node whose rectangle overlaps rect (edges inclusive), counting them
// in *found. False when a visitor stopped the search. The tree refuses changes until it returns.
bool RTree_Search(RTree* tree, RTreeNode* node, RTreeRect rect, int32_t* found, RTreeVisitor visitor, void* data);

// The smallest rectangle holding both.
RTreeRect RTreeRect_Union(RTreeRect a, RTreeRect b);
inline bool RTreeRect_Equal(RTreeRect a, RTreeRect b)
{
    return a.minX == b.minX && a.minY == b.minY && a.maxX == b.maxX && a.maxY == b.maxY;
}
// The cover of a node's entries.
RTreeRect RTreeNode_Cover(const RTreeNode* node);

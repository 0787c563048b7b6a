// The candidate pairs of the collision event pass from one descent of the tree against itself, in the
// order a search of the tree for each searching instance in turn would find them.
#pragma once
#include <cstdint>

class CInstance;
class RTree;

// Stamps a searching instance, out of the check queue, with the pass number, and marks it with its rank
// among the searchers (their order, with gaps where no instance is) and whether its leaf entry in the tree
// about to be joined holds its box.
void CollisionJoin_Mark(CInstance* instance, int32_t rank, int32_t pass);

using CollisionPairSink = void (*)(CInstance* searching, CInstance* found);

// searchers[rank] was marked with its rank, or is null where no instance was; count is the number of
// ranks. Gives the sink every candidate pair: a searching instance and one it meets in the tree, that has
// not searched before it this pass, whose object or the searcher's has a collision event with the other.
// The pairs come by searcher rank, then by the tree's depth-first order of the found instance's leaf entry.
void CollisionJoin_Candidates(RTree* tree, CInstance* const* searchers, int32_t count, int32_t pass,
                              CollisionPairSink sink);
// Frees the storage the joins keep between passes (shutdown).
void CollisionJoin_Free();

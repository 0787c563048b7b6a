// Patching reference chains inside the image.
#include "runner/reference_chain.h"

#include "format/game_reader.h"

// Walks a linked list threaded through words of the image and rewrites each word in place. The
// record reader yields the count and first reference that such a walk starts from.
bool ReferenceChain_Patch(GameReader* r, int64_t first, uint32_t count, int64_t wordOffset, int deltaBits,
                          uint32_t keepMask, uint32_t value)
{
    if (count > r->size / 4)
        return GameReader_Fault(r, first);
    int64_t at = first;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t word;
        if (!GameReader_U32(r, at + wordOffset, &word))
            return false;
        int64_t delta;
        if (deltaBits >= 32) {
            delta = static_cast<int32_t>(word);
        } else {
            uint32_t low = word & ((1u << deltaBits) - 1);
            // Sign-extends the field: with deltaBits 8, a low of 0xF0 has bit 7 set and gives 240
            // - 256 = -16, while 0x10 stays 16.
            delta = (low & (1u << (deltaBits - 1))) ? int64_t(low) - (int64_t(1) << deltaBits) : int64_t(low);
        }
        // The delta is already taken from the old word, since this store may overwrite those bits.
        GameReader_PatchU32(r, at + wordOffset, (word & keepMask) | (value & ~keepMask));
        at += delta;
    }
    return true;
}

bool ReferenceChain_ReadRecord(GameReader* r, int64_t at, const char** name, uint32_t* count, uint32_t* first)
{
    if (!GameReader_ChunkText(r, at, name) || !GameReader_ChunkU32(r, at + 4, count)
        || !GameReader_ChunkU32(r, at + 8, first))
        return false;
    return *name ? true : GameReader_Fault(r, r->chunk + at);
}

// Keeping a buffer's blocks alive for the users that read them in place.
#include "data/buffer.h"

#include "core/console.h"
#include "core/memory_manager.h"

// Keeps blocks that a buffer has given up alive while someone still reads them, by chaining them
// on the buffer through small list nodes. Buffer_AddUser and Buffer_ReleaseUser move the user
// count; Buffer_RetireBlock and Buffer_DetachIfUsed look at it to choose between freeing now and
// waiting. When the count reaches zero, Buffer_ReleaseUser frees the chain and, if the table has
// already let go of the buffer, destroys it. Each Buffer_AddUser therefore needs exactly one
// matching release.
struct BufferKeptBlock {
    void* block;
    BufferKeptBlock* next;
};

void Buffer_AddUser(IBuffer* buffer) { buffer->m_asyncUserCount++; }

void Buffer_ReleaseUser(IBuffer* buffer)
{
    // The test keeps the count from going below zero, where one later Buffer_AddUser would no
    // longer protect the blocks.
    if (buffer->m_asyncUserCount > 0)
        buffer->m_asyncUserCount--;
    if (buffer->m_asyncUserCount > 0)
        return;
    // Kept blocks go first, since the buffer that heads their list may be gone after the next
    // step.
    Buffer_FreeKeptBlocks(buffer);
    if (buffer->m_detached)
        Buffer_Destroy(buffer);
}

void Buffer_RetireBlock(IBuffer* buffer, void* block)
{
    if (block == nullptr)
        return;
    if (buffer->m_asyncUserCount <= 0) {
        MemoryManager::Free(block);
        return;
    }
    // The node is a separate allocation because the retired block's own bytes may still be read
    // and can't hold the link.
    auto* kept = static_cast<BufferKeptBlock*>(MemoryManager::Alloc(sizeof(BufferKeptBlock), __FILE__, __LINE__, false));
    if (kept == nullptr) {
        // Better a lost block than one freed under a reader.
        g_pLogConsole->Output("Buffer: cannot keep a block in use\n");
        return;
    }
    kept->block = block;
    kept->next = buffer->m_keptBlocks;
    buffer->m_keptBlocks = kept;
}

bool Buffer_DetachIfUsed(IBuffer* buffer)
{
    if (buffer->m_asyncUserCount <= 0)
        return false;
    // From here the last Buffer_ReleaseUser is what destroys the buffer. With two users, the first
    // release only lowers the count to 1 and the second ends it.
    buffer->m_detached = true;
    return true;
}

void Buffer_FreeKeptBlocks(IBuffer* buffer)
{
    while (BufferKeptBlock* kept = buffer->m_keptBlocks) {
        // The head moves on before the node is freed, so the link is never read from freed memory.
        buffer->m_keptBlocks = kept->next;
        MemoryManager::Free(kept->block);
        MemoryManager::Free(kept);
    }
}

// Users of a buffer's bytes in place (a sound the mixer plays from them, a pending load): while any remains,
// no block of the buffer is freed. A replaced block is kept until the last user goes, and a buffer the table
// lets go of stays alive, detached, until then.
#pragma once

class IBuffer;

void Buffer_AddUser(IBuffer* buffer);
// Drops one user; the last one frees the kept blocks and destroys a detached buffer.
void Buffer_ReleaseUser(IBuffer* buffer);
// A block the buffer no longer uses: freed at once without users, else kept.
void Buffer_RetireBlock(IBuffer* buffer, void* block);
// For the table's free: true (the buffer now detached, its users destroy it) when it has users.
bool Buffer_DetachIfUsed(IBuffer* buffer);
// Frees every kept block now; for the buffer's own end.
void Buffer_FreeKeptBlocks(IBuffer* buffer);

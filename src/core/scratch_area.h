// The scratch area: texts made for builtin arguments, valid until the next ZyScratch_Reset.
#pragma once
#include <cstddef>

// n bytes that stay where they are until the next reset, however the area grows meanwhile.
char* ZyScratch_Alloc(size_t n);
// Makes every handed-out text free for reuse; the interpreter and the frame step call it.
void ZyScratch_Reset();
// Gives the area's memory back, for tests; the running game keeps it to the end of the process.
void ZyScratch_Free();

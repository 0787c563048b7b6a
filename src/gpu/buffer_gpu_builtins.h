// The buffer builtins that reach into graphics: surface pixels in and out of a buffer, and vertex-buffer
// bytes copied into one; and their rows.
#pragma once

class CInstance;
struct RValue;

#define BUFFER_GPU_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

BUFFER_GPU_BUILTIN(F_BufferGetSurface);
BUFFER_GPU_BUILTIN(F_BufferSetSurface);
BUFFER_GPU_BUILTIN(F_BufferCreateFromVertexBuffer);
BUFFER_GPU_BUILTIN(F_BufferCreateFromVertexBufferExt);
BUFFER_GPU_BUILTIN(F_BufferCopyFromVertexBuffer);

#undef BUFFER_GPU_BUILTIN


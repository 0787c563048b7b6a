// Vertex buffers made from the bytes of a byte buffer.
#pragma once

struct RValue;
class CInstance;

void F_VertexCreateBufferFromBuffer(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VertexCreateBufferFromBufferExt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

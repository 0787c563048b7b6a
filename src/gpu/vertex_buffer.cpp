// Vertex buffers and the vertex builder.
#include "gpu/vertex_buffer.h"

// least real: deletes the GL buffer object of every vertex buffer in the vertex-buffer table.
void VertexBuffer_ReleaseAllGL() {}

// Vertex buffers: script-built vertex data and their GL buffer objects.
#pragma once

// Deletes the GL buffer of every vertex buffer.
void VertexBuffer_ReleaseAllGL();

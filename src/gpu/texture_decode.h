// Texture pages decoded ahead on worker threads: the PNG images of the game file start decoding as soon
// as the file is read, so the first frame finds them decoded and only uploads them. Uploads stay on the
// main thread, at each page's first bind, as they always are.
#pragma once
#include <cstdint>

// Queues every image (data and size; a null one is skipped) and starts the workers. The data must stay
// valid until TextureDecode_Stop. Images wider or taller than `limit` are left to the main thread.
// Queues left from an earlier call are stopped first.
void TextureDecode_Start(const uint8_t* const* images, const int64_t* sizes, int32_t count, int32_t limit);

// The texels of a PNG source, as PNG_Decode answers them: the image a worker decoded for exactly this
// data (waited for while a worker is at it), else the main thread's own decode. The caller frees them
// with PNG_FreeDecoded.
uint8_t* TextureDecode_Take(const uint8_t* data, int64_t size, int32_t* width, int32_t* height, bool allowScale);


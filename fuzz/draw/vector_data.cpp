// Fuzz target over vector data (".zys" files and sprite records): any input is read or refused without a
// fault; a read sprite has tables that hold together and a frame that draws into the batch.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "draw/sprite_record.h"
#include "draw/vector_shapes.h"
#include "gpu/batch.h"
#include "sprite/sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    CSprite* sprite = new CSprite();
    if (SpriteDraw_ReadVectorData(sprite, data, int64_t(size), 1, 2)) {
        const auto* items = static_cast<const VectorItemTable*>(sprite->m_vectorShapes);
        const auto* frames = static_cast<const VectorFrameTable*>(sprite->m_vectorFrames);
        if (items == nullptr || frames == nullptr || sprite->m_frameCount != frames->frameCount)
            abort();
        for (int32_t f = 0; f < frames->frameCount; f++)
            for (int32_t i = 0; i < frames->frames[f].instanceCount; i++)
                if (frames->frames[f].instances[i].item >= items->count)
                    abort();
        // Without a window the batch is only memory: drawing walks every index.
        SpriteDraw_DrawVector(sprite, -1, 0xFFFFFF, 1, 2, 10, 10, 1, 1, 30, 1);
        Graphics_ResetBatch();
    } else if (sprite->m_vectorShapes != nullptr || sprite->m_vectorFrames != nullptr) {
        abort();
    }
    SpriteDraw_Destroy(sprite);
    return 0;
}

// Fuzz target over run-length mask data: any runs for any frame size must write inside each mask, and
// the masks must then answer the pixel tests.
//
// Input: byte 0 the width (1-64), byte 1 the height (1-64), byte 2 the mask count (1-4); the rest is
// split evenly into the masks' run bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "sprite/sprite_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    if (Sprite_Count() == 0)
        Sprite_Create();
    CSprite* s = Sprite_Data(0);
    s->m_width = data[0] % 64 + 1;
    s->m_height = data[1] % 64 + 1;
    s->m_frameCount = 3;
    int32_t count = data[2] % 4 + 1;
    const uint8_t* runs[4];
    int32_t lengths[4];
    size_t share = (size - 3) / size_t(count);
    for (int32_t i = 0; i < count; i++) {
        runs[i] = data + 3 + share * size_t(i);
        lengths[i] = int32_t(share);
    }
    s->MasksFromRuns(runs, lengths, count);
    if (!s->m_masksBuilt || s->m_maskCount != count)
        std::abort();
    SpriteBox box{-10, -10, 80, 80};
    for (int32_t frame = 0; frame < 3; frame++) {
        s->CollideRectangle(frame, box, 5, 5, box, 1, 1, 0);
        s->CollideEllipse(frame, box, 5, 5, SpriteBox{0, 0, 30, 20}, 1.5f, -1, 30);
        Sprite_CollideSprites(s, frame, box, 3, 3, s, -1, 2, 45, 1, 1, 0, frame + 1, box, 0, 0);
    }
    s->FreeMasks();
    return 0;
}

// CSprite's own operations: its memory, frames wrapped into range, the frame's texture, the manual bounding
// box, the cull radius, and its masks allocated, freed and filled from run lists.
#include <cmath>
#include <cstring>

#include "core/memory_manager.h"
#include "sprite/sprite.h"

// Wraps frame numbers, looks up a frame's texture, measures how far a sprite reaches from its
// origin and unpacks its masks. MasksFromRuns drives the mask path: FreeMasks drops the old set,
// AllocMasks makes one byte buffer per frame, then the runs fill them and m_masksBuilt is raised.
// The buffers take their size from m_width and m_height, so both must be set before.
void* CSprite::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void CSprite::operator delete(void* block)
{
    MemoryManager::Free(block);
}

void CSprite::FreeMasks()
{
    // Each mask owns its byte buffer, so the buffers go before the array that holds their
    // pointers.
    for (int32_t i = 0; i < m_maskCount && m_masks; i++)
        MemoryManager::Free(m_masks[i].bytes);
    MemoryManager::Free(m_masks);
    m_masks = nullptr;
    m_maskCount = 0;
    m_masksBuilt = false;
}

int32_t CSprite::WrapFrame(int32_t frame) const
{
    if (m_frameCount < 1)
        return 0;
    // The remainder keeps the sign of the dividend: with 4 frames, -1 gives -1 and is lifted to 3,
    // while 5 gives 1.
    int32_t f = frame % m_frameCount;
    return f < 0 ? f + m_frameCount : f;
}

intptr_t CSprite::GetTexture(int32_t frame) const
{
    if (m_vector || m_kind == SPRITE_KIND_VECTOR || m_frameCount < 1)
        return -1;
    int32_t f = WrapFrame(frame);
    // m_entries wins over m_textures, and its pointer itself is returned as the integer.
    if (m_entries)
        return reinterpret_cast<intptr_t>(m_entries[f]);
    return m_textures && f < m_textureCount ? m_textures[f] : -1;
}

void CSprite::SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (m_bboxMode != SPRITE_BBOX_MANUAL)
        return;
    m_bbox.left = left;
    m_bbox.top = top;
    m_bbox.right = right;
    m_bbox.bottom = bottom;
}

int32_t Sprite_CullRadius(int32_t width, int32_t height, int32_t originX, int32_t originY)
{
    // The farthest corner decides: a 30 by 40 frame gives 50 with its origin at 0,0 and 25 with it
    // at 15,20.
    const int64_t corners[4][2] = {{0, 0}, {width, 0}, {0, height}, {width, height}};
    int32_t radius = 0;
    for (const auto& c : corners) {
        // Squares of differences up to 2^32 pass int64: summed as doubles, which hold them closely enough.
        double dx = double(c[0] - originX), dy = double(c[1] - originY);
        double distance = std::ceil(std::sqrt(dx * dx + dy * dy));
        int32_t r = distance < 2147483647.0 ? int32_t(distance) : 2147483647;
        if (r > radius)
            radius = r;
    }
    return radius;
}

void CSprite::ComputeCullRadius()
{
    m_cullRadius = Sprite_CullRadius(m_width, m_height, m_xOrigin, m_yOrigin);
}

int32_t Sprite_FrameFromFloat(float frame)
{
    float whole = std::floor(frame);
    // Written as a negated range so that NaN, which fails the comparisons, also gives 0.
    if (!(whole >= -2147483648.0f && whole < 2147483648.0f))
        return 0;
    return int32_t(whole);
}

void CSprite::AllocMasks(int32_t count)
{
    int32_t size = m_width > 0 && m_height > 0 ? m_width * m_height : 0;
    m_masks = static_cast<CSpriteMask*>(
        MemoryManager::Alloc(sizeof(CSpriteMask) * size_t(count), __FILE__, __LINE__, true));
    m_maskCount = count;
    for (int32_t i = 0; i < count; i++)
        m_masks[i] = CSpriteMask{size, static_cast<uint8_t*>(
            MemoryManager::Alloc(size_t(size > 0 ? size : 1), __FILE__, __LINE__, true))};
}

void CSprite::MasksFromRuns(const uint8_t* const* runs, const int32_t* lengths, int32_t count)
{
    FreeMasks();
    if (count <= 0 || !m_precise || !runs || !lengths || m_width < 1 || m_height < 1)
        return;
    AllocMasks(count);
    int64_t size = int64_t(m_width) * m_height;
    for (int32_t i = 0; i < count; i++) {
        uint8_t* bytes = m_masks[i].bytes;
        int64_t at = 0;
        for (int32_t j = 0; runs[i] && j < lengths[i] && at < size; j++) {
            uint8_t run = runs[i][j];
            // The low seven bits hold the length less one and the top bit the value: 0x83 writes
            // four ones, 0x03 four zeros.
            int64_t n = (run & 0x7F) + 1;
            if (n > size - at)
                n = size - at; // runs beyond the frame are cut at the mask's end
            std::memset(bytes + at, run >> 7, size_t(n));
            at += n;
        }
    }
    m_masksBuilt = true;
}

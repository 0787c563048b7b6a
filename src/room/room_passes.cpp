// The per-step room passes over the legacy background slots and tiles.
#include "room/room.h"

void CRoom::ScrollBackgrounds()
{
    for (CRoomBackground& slot : m_backgrounds) {
        slot.x += slot.hspeed;
        slot.y += slot.vspeed;
    }
}

void CRoom::SortTiles()
{
    bool sorted = true;
    for (int32_t i = 1; i < m_tileCount && sorted; i++)
        sorted = m_tiles[i].depth <= m_tiles[i - 1].depth;
    if (sorted)
        return;
    // Insertion keeps tiles of equal depth in their order; deeper tiles go first.
    for (int32_t i = 1; i < m_tileCount; i++) {
        CRoomTile tile = m_tiles[i];
        int32_t j = i - 1;
        while (j >= 0 && m_tiles[j].depth < tile.depth) {
            m_tiles[j + 1] = m_tiles[j];
            j--;
        }
        m_tiles[j + 1] = tile;
    }
}

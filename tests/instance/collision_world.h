// Instance world with sprites for collision tests: box sprites made in one call, packed masks drawn
// from text rows, and objects with or without collision events.
#pragma once
#include "support/instance_world.h"

#include <cstring>
#include <string>
#include <vector>

#include "instance/collision_tree.h"
#include "instance/rtree.h"

class CollisionWorld : public InstanceWorld {
protected:
    void TearDown() override
    {
        InstanceWorld::TearDown();
        RTree_Free();
    }

    // A sprite of width × height with the given box and origin; not precise unless asked.
    int32_t BoxSprite(SpriteBox box, int32_t xOrigin, int32_t yOrigin, int32_t width = 16, int32_t height = 16,
                      int32_t frames = 1, bool precise = false)
    {
        int32_t index = Sprite_Create();
        CSprite* sprite = Sprite_Data(index);
        sprite->m_width = width;
        sprite->m_height = height;
        sprite->m_xOrigin = xOrigin;
        sprite->m_yOrigin = yOrigin;
        sprite->m_frameCount = frames;
        sprite->m_bbox = box;
        sprite->m_precise = precise;
        return index;
    }

    // Gives the sprite one stored mask drawn by rows of '#' (solid) and '.' (empty), packed one bit
    // a pixel as the game file holds them; the sprite becomes precise.
    void DrawMask(int32_t index, std::initializer_list<const char*> rows)
    {
        CSprite* sprite = Sprite_Data(index);
        int32_t stride = (sprite->m_width + 7) / 8;
        auto& packed = m_packed.emplace_back(size_t(stride * sprite->m_height), uint8_t(0));
        int32_t y = 0;
        for (const char* row : rows) {
            for (int32_t x = 0; row[x]; x++)
                if (row[x] == '#')
                    packed[size_t(y * stride + x / 8)] |= uint8_t(0x80 >> (x % 8));
            y++;
        }
        sprite->m_storedMasks = packed.data();
        sprite->m_storedMaskCount = 1;
        sprite->m_precise = 1;
    }

    // An instance of the object placed at (x, y) with its box computed.
    CInstance* Place(int32_t object, int32_t sprite, float x, float y)
    {
        CInstance* instance = Add(object, x, y);
        instance->SetSpriteIndex(sprite);
        instance->Compute_BoundingBox(false);
        return instance;
    }

    std::vector<std::vector<uint8_t>> m_packed;
};

inline bool operator==(const InstanceBox& a, const InstanceBox& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::ostream& operator<<(std::ostream& out, const InstanceBox& b)
{
    return out << b.left << "/" << b.top << "/" << b.right << "/" << b.bottom;
}

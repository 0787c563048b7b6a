// The fixture of the motion tests: a room whose tree is searched by the place queries, as a started room's is.
#pragma once
#include <cstdint>

#include "instance/collision_tree.h"
#include "support/instance_world.h"
#include "sprite/sprite_table.h"

class MotionWorld : public InstanceWorld {
protected:
    void SetUp() override
    {
        InstanceWorld::SetUp();
        RTree_Get();
    }
    void TearDown() override
    {
        InstanceWorld::TearDown();
        RTree_Free();
    }
    // Created as a running room creates: entered in its tree.
    CInstance* Add(int32_t object, float x = 0, float y = 0)
    {
        CInstance* instance = InstanceWorld::Add(object, x, y);
        RTree_AddInstance(instance);
        return instance;
    }
    // As the solid setter does: the tree follows the change.
    static void SetSolid(CInstance* instance, bool solid)
    {
        if (solid) {
            instance->m_instanceFlags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY;
            instance->QueueCollisionUpdate();
        } else {
            instance->m_instanceFlags &= ~INSTANCE_FLAG_SOLID;
            RTree_RemoveInstance(instance);
        }
    }
    // A one-frame sprite of side n with its origin in the middle, tested by its box.
    static int32_t Square(int32_t n)
    {
        int32_t s = Sprite_Create();
        CSprite* sprite = Sprite_Data(s);
        sprite->m_frameCount = 1;
        sprite->m_width = sprite->m_height = n;
        sprite->m_bbox = SpriteBox{0, 0, n - 1, n - 1};
        sprite->m_precise = false;
        sprite->m_xOrigin = sprite->m_yOrigin = n / 2;
        return s;
    }
};

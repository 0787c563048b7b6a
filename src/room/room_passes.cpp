// The per-step layer pass: layers scroll and their elements animate; and the frames a sprite's index wraps by.
#include <cmath>

#include "anim/sequence.h"
#include "anim/sequence_track.h"
#include "core/run_state.h"
#include "instance/instance.h"
#include "os/timing.h"
#include "room/background.h"
#include "room/room_operations.h"
#include "room_record/layer.h"
#include "room_record/room.h"
#include "skeleton/skeleton_sprite.h"
#include "sprite/sprite_table.h"

// The sprite table read in place: this pass looks a sprite up for every animated element.
static const CSprite* Room_Sprite(int32_t index)
{
    return index >= 0 && index < g_Sprites.count ? g_Sprites.sprites[index] : nullptr;
}

int32_t Sprite_GetFrameCount(int32_t spriteIndex)
{
    const CSprite* sprite = Room_Sprite(spriteIndex);
    if (!sprite)
        return 0;
    if (sprite->m_kind != SPRITE_KIND_SKELETON)
        return sprite->m_frameCount;
    if (!sprite->m_skeleton)
        return 1;
    return static_cast<int32_t>(SkeletonSprite_FirstAnimationDuration(sprite->m_skeleton) * sprite->m_playbackSpeed);
}

// Advances an image index by its speed and wraps it once into 0..frames.
static float Room_AdvanceIndex(float index, float speed, int32_t speedType, double fps, int32_t spriteIndex)
{
    if (speedType == 1)
        index += speed;
    else if (fps != 0)
        index += static_cast<float>(speed / fps);
    auto frames = static_cast<float>(Sprite_GetFrameCount(spriteIndex));
    if (index >= frames)
        index -= frames;
    else if (index < 0)
        index += frames;
    return index;
}

// A sequence-backed sprite moves its frame position and shows the frame of the key covering it.
static void Room_PlaySpriteSequence(CLayerSpriteElement* element, const CSprite* sprite, double fps)
{
    const CSequence* sequence = sprite->m_sequence;
    float rate = sprite->m_playbackSpeedType != 0 ? 1.0f : static_cast<float>(fps);
    // No frame rate yet: a division by it would leave the head at infinity.
    if (!(rate > 0))
        return;
    float from = element->framePosition;
    float position = from + element->imageSpeed * (sprite->m_playbackSpeed / rate) * element->direction;
    bool finished = false, looped = false;
    sequence->WrapHeadPosition(&position, &element->direction, &finished, &looped);
    element->framePosition = position;
    if (sequence->tracks && sequence->tracks->type == TRACK_SPRITE_FRAMES)
        element->imageIndex = sequence->FrameAt(position);
    sequence->CollectMessageEvents(element->id, fps, element->imageSpeed, element->direction, from, position);
}

static void Room_AnimateSprite(CLayerSpriteElement* element, double fps)
{
    const CSprite* sprite = Room_Sprite(element->spriteIndex);
    if (!sprite)
        return;
    if (sprite->m_sequence) [[unlikely]] {
        Room_PlaySpriteSequence(element, sprite, fps);
        return;
    }
    element->imageIndex =
        Room_AdvanceIndex(element->imageIndex, element->imageSpeed, element->speedType, fps, element->spriteIndex);
}

float Room_TilemapFrame(float frame, const CBackground* tileset, double fps)
{
    // A zero frame time, frame count or rate would make the frame infinite or NaN.
    if (!tileset || tileset->frameTime <= 0 || tileset->framesPerTile <= 0 || !(fps > 0))
        return frame;
    float step = 1000000.0f / static_cast<float>(tileset->frameTime) / static_cast<float>(fps);
    return std::fmod(frame + step, static_cast<float>(tileset->framesPerTile));
}

static void Room_UpdateLayer(CLayer* layer, double fps)
{
    layer->x += layer->hspeed;
    layer->y += layer->vspeed;
    for (CLayerElementBase* e = layer->first; e; e = e->next) {
        switch (e->kind) {
        case LAYER_ELEMENT_BACKGROUND: {
            CLayerBackground* b = static_cast<CLayerBackgroundElement*>(e)->background;
            if (b)
                b->imageIndex =
                    Room_AdvanceIndex(b->imageIndex, b->imageSpeed, b->speedType, fps, b->spriteIndex);
            break;
        }
        case LAYER_ELEMENT_INSTANCE: {
            // Deactivated instances' elements sit last: what follows them rests this step.
            const CInstance* instance = static_cast<CLayerInstanceElement*>(e)->instance;
            if (instance && (instance->m_instanceFlags & INSTANCE_FLAG_DEACTIVATED))
                return;
            break;
        }
        case LAYER_ELEMENT_SPRITE:
            Room_AnimateSprite(static_cast<CLayerSpriteElement*>(e), fps);
            break;
        case LAYER_ELEMENT_TILEMAP: {
            auto* tilemap = static_cast<CLayerTilemapElement*>(e);
            tilemap->frame = Room_TilemapFrame(tilemap->frame, Background_Data(tilemap->tileset), fps);
            break;
        }
        default:
            break;
        }
    }
}

void Room_UpdateLayers(CRoom* room)
{
    if (!GameData_NewFormat)
        return;
    for (CLayer* layer = room->m_layerFirst; layer; layer = layer->next)
        Room_UpdateLayer(layer, FrameTimer_GetFPS(&g_GameTimer));
}

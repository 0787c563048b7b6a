// Sprites fetched over HTTP: the pending load of a slot, its completion into frames and event 60, and
// the refresh of the instances that show a sprite whose frames changed.
#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "data/async_post.h"
#include "data/ds_native.h"
#include "draw/sprite_runtime.h"
#include "instance/instance.h"
#include "net/http_request.h"
#include "room_record/room.h"
#include "sprite/sprite_table.h"

namespace {

// Loads an image over HTTP into a sprite slot that already exists. SpriteDraw_StartUrlLoad packs
// the slot number and the options into a SpriteUrlLoad, which travels with the request as user
// data; the completion callback unpacks it, decodes the image and has the affected instances
// marked, and the clean-up callback frees it. Only the slot number is kept across the wait, so the
// sprite is looked up afresh on completion and a deleted one is left alone.
enum SpriteUrlFlags : int32_t {
    SPRITE_URL_PRECISE = 1,
    SPRITE_URL_TRANSPARENT = 2,
    SPRITE_URL_SMOOTH = 4,
    SPRITE_URL_PRELOAD = 8,
};

// One request's target; owned by the request and freed by its clean-up.
struct SpriteUrlLoad {
    int32_t index;
    int32_t frames;
    int32_t originX;
    int32_t originY;
    int32_t flags;
};

}  // namespace

void SpriteDraw_StartUrlLoad(int32_t index, const char* url, const SpriteLoadOptions& o)
{
    auto* load = static_cast<SpriteUrlLoad*>(MemoryManager::Alloc(sizeof(SpriteUrlLoad), __FILE__, __LINE__, true));
    load->index = index;
    load->frames = o.frames;
    load->originX = o.originX;
    load->originY = o.originY;
    // Each option takes its own bit and can be unpacked alone later: precise with smooth gives 1 |
    // 4 = 5.
    load->flags = (o.precise ? SPRITE_URL_PRECISE : 0) | (o.transparent ? SPRITE_URL_TRANSPARENT : 0)
                  | (o.smooth ? SPRITE_URL_SMOOTH : 0) | (o.preload ? SPRITE_URL_PRELOAD : 0);
    g_HttpInUse = true;
    Http_Get(url, 0, SpriteDraw_UrlLoadComplete, SpriteDraw_UrlLoadCleanup, load);
}

// The event map is filled for every outcome, before the answer is judged: a 404 without a body
// reports http_status 404 and status -1.
int32_t SpriteDraw_UrlLoadComplete(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad)
{
    const auto* load = static_cast<const SpriteUrlLoad*>(userData);
    const char* url = context->url ? context->url : "";
    // Index -1 makes Sprite_Data return null, so a missing record is not dereferenced below.
    int32_t index = load ? load->index : -1;
    *asyncLoad = CreateDsMap(4, "filename", 0.0, url, "id", double(index), nullptr, "http_status",
        double(context->httpStatus), nullptr, "status", context->dataSize > 0 ? 0.0 : -1.0, nullptr);
    CSprite* sprite = Sprite_Data(index);
    if (context->httpStatus == 200 && context->dataSize > 0 && context->data && sprite) {
        SpriteLoadOptions o;
        o.frames = load->frames;
        o.originX = load->originX;
        o.originY = load->originY;
        o.precise = load->flags & SPRITE_URL_PRECISE;
        o.transparent = load->flags & SPRITE_URL_TRANSPARENT;
        o.smooth = load->flags & SPRITE_URL_SMOOTH;
        o.preload = load->flags & SPRITE_URL_PRELOAD;
        // Network data never raises a script error: a decoder failure is only logged.
        if (!SpriteDraw_DecodeImage(sprite, context->data, context->dataSize, o, nullptr, 0))
            g_pLogConsole->Output("Failed to decode data in Sprite_Add %s\n", url);
        Sprite_EnterName(index);
        Sprite_MarkInstancesDirty(index);
    }
    return ASYNC_EVENT_IMAGE_LOADED;
}

void SpriteDraw_UrlLoadCleanup(HTTP_REQ_CONTEXT* context)
{
    MemoryManager::Free(context->userData);
    // Cleared so the context keeps no pointer to the freed record.
    context->userData = nullptr;
}

static void SpriteDraw_MarkChain(const InstanceChain& chain, int32_t index)
{
    for (CInstance* instance = chain.first; instance; instance = instance->m_roomNext)
        if (instance->i_spriteindex == index) {
            instance->m_instanceFlags |= INSTANCE_FLAG_BBOX_DIRTY;
            instance->QueueCollisionUpdate();
        }
}

void Sprite_MarkInstancesDirty(int32_t index)
{
    if (!g_RunRoom)
        return;
    SpriteDraw_MarkChain(g_RunRoom->m_active, index);
    // Deactivated instances sit in a chain of their own and need the mark too, or they would keep
    // a box from the old frames.
    SpriteDraw_MarkChain(g_RunRoom->m_deactivated, index);
}

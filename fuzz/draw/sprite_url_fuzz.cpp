// Fuzz target over the completion of a sprite's URL load: reply bytes of any kind, under any status,
// into a sprite slot; the completion must only log a failure, never raise or crash, and must leave a
// sprite whose frames and masks agree with its size.
//
// Input: byte 0 picks the status (bit 7: 404 instead of 200) and the load flags (bits 0-3) and the
// frame count (bits 4-6, plus 1); the rest is the reply body.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/ds_native.h"
#include "draw/sprite_runtime.h"
#include "sprite/sprite_table.h"
#include "data/http_req_context.h"

namespace {

struct UrlLoad {
    int32_t index, frames, originX, originY, flags;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (Sprite_Count() == 0)
        Sprite_Create();
    auto* load = static_cast<UrlLoad*>(std::calloc(1, sizeof(UrlLoad)));
    load->frames = ((data[0] >> 4) & 7) + 1;
    load->flags = data[0] & 15;
    // The context copies nothing: its data is the reply as the transfer would have kept it.
    auto* context = new HTTP_REQ_CONTEXT("http://127.0.0.1/fuzz.png", int32_t(size), nullptr, nullptr, nullptr, false);
    HttpRequestList_Unlink(nullptr, context);
    for (size_t i = 1; i < size; i++)
        context->data[i - 1] = data[i];
    context->dataSize = int64_t(size - 1);
    context->httpStatus = data[0] & 0x80 ? 404 : 200;
    int32_t map = -1;
    int32_t event = SpriteDraw_UrlLoadComplete(context, load, &map);
    if (event != 60 || map < 0)
        std::abort();
    DsMap_Destroy(map);
    std::free(load);
    delete context;
    const CSprite* s = Sprite_Data(0);
    if (s->m_frameCount > 0 && (s->m_bitmapCount != s->m_frameCount || s->m_width < 1))
        std::abort();
    if (s->m_masksBuilt && s->m_maskCount > 0 && s->m_masks[0].size != s->m_width * s->m_height)
        std::abort();
    return 0;
}

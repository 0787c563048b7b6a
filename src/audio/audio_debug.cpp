// The audio debug overlay's rows: one per source that has been played, its queue drawn as boxes.
#include "audio/audio_debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "audio/mixer/mixer_state.h"
#include "core/memory_manager.h"

enum : uint32_t {
    DEBUG_WHITE = 0xFFFFFFFFu,
    DEBUG_PAUSED = 0xFF00FFFFu,
    DEBUG_STOPPED = 0xFF0000FFu,
    DEBUG_MARK = 0xFFFF0000u,
    DEBUG_OUTLINE = 0x0FF00000u,
};

static const AudioDebugOverlay* s_overlay;

void AudioDebug_SetOverlay(const AudioDebugOverlay* overlay) { s_overlay = overlay; }

// The audio core's instance at index name - 1 counts when it exists and plays.
static bool AudioDebug_InstancePlays(ALuint source) { return Audio_InstanceOnSource(source) != nullptr; }

struct ItemList {
    AudioDebugItem* items;
    int32_t capacity;
    int32_t count;
};

static AudioDebugItem* Items_Add(ItemList* list, bool box, float x, float y, uint32_t colour)
{
    if (list->count >= list->capacity)
        return nullptr;
    AudioDebugItem* item = &list->items[list->count++];
    std::memset(item, 0, sizeof(*item));
    item->box = box;
    item->x = x;
    item->y = y;
    item->colour = colour;
    return item;
}

static void Items_Text(ItemList* list, float x, float y, uint32_t colour, uint32_t outline, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

static void Items_Text(ItemList* list, float x, float y, uint32_t colour, uint32_t outline, const char* format, ...)
{
    AudioDebugItem* item = Items_Add(list, false, x, y, colour);
    if (item == nullptr)
        return;
    item->outline = outline;
    va_list args;
    va_start(args, format);
    std::vsnprintf(item->text, sizeof(item->text), format, args);
    va_end(args);
}

static void Items_Box(ItemList* list, float x, float y, float width, float height, uint32_t colour)
{
    AudioDebugItem* item = Items_Add(list, true, x, y, colour);
    if (item == nullptr)
        return;
    item->width = width;
    item->height = height;
}

int32_t AudioDebug_Build(const AudioDebugMetrics& m, AudioDebugItem* items, int32_t capacity)
{
    ALCcontext* c = alcGetCurrentContext();
    if (c == nullptr || items == nullptr)
        return 0;
    ItemList list = {items, capacity, 0};
    float h = m.lineHeight;
    Mixer_Lock(c);
    Items_Text(&list, 10, 100, DEBUG_WHITE, DEBUG_OUTLINE, "Audio Debug!");
    Items_Text(&list, 10, 100 + h, DEBUG_WHITE, DEBUG_OUTLINE, "Active Sources");
    float y = 100 + 2 * h;
    for (const MixSource* s = c->sourceHead; s != nullptr; s = s->next) {
        uint32_t colour;
        if (s->state == AL_PLAYING)
            colour = DEBUG_WHITE;
        else if (s->state == AL_PAUSED)
            colour = DEBUG_PAUSED;
        else if (s->state == AL_STOPPED)
            colour = DEBUG_STOPPED;
        else
            continue;
        const MixBuffer* current = AudioDebug_InstancePlays(s->name) ? s->currentBuffer : nullptr;
        Items_Text(&list, 10, y, colour, DEBUG_OUTLINE, "%d", int(s->name));
        Items_Text(&list, 10 + m.w3, y, colour, DEBUG_OUTLINE, "%d", current != nullptr ? int(current->name) : -1);
        Items_Text(&list, 10 + 2 * m.w3, y, colour, DEBUG_OUTLINE, "%d", s->buffersProcessed);
        Items_Text(&list, 10 + 3 * m.w3, y, colour, DEBUG_OUTLINE, "%d", s->buffersQueued);
        Items_Text(&list, 10 + 4 * m.w3, y, colour, DEBUG_OUTLINE, "%d", int(s->appliedGain * 65536.0f));
        Items_Text(&list, 10 + 4 * m.w3 + m.w5, y, colour, DEBUG_OUTLINE, "%-10s",
                   current != nullptr && current->textName != nullptr ? current->textName : "none");
        Items_Text(&list, 10 + 4 * m.w3 + m.w5 + 2 * m.w8, y, colour, DEBUG_OUTLINE, "%08x", s->offset);
        float x = 10 + 4 * m.w3 + m.w5 + 3 * m.w8;
        for (const MixBuffer* b = s->queueHead; b != nullptr; b = b->queueNext, x += 105) {
            Items_Box(&list, x, y, 100, h, colour);
            Items_Text(&list, x + 40, y, DEBUG_MARK, 0, "%d", int(b->name));
            if (b == s->currentBuffer && b->frames > 0)
                Items_Box(&list, x + float(uint64_t(s->offset) * 100 / uint64_t(b->frames)), y, 1, h, DEBUG_MARK);
        }
        y += h;
    }
    Mixer_Unlock(c);
    return list.count;
}

void Audio_DebugDraw()
{
    const AudioDebugOverlay* overlay = s_overlay;
    if (overlay == nullptr || alcGetCurrentContext() == nullptr)
        return;
    enum { CAPACITY = 4096 };
    AudioDebugItem* items =
        static_cast<AudioDebugItem*>(MemoryManager::Alloc(sizeof(AudioDebugItem) * CAPACITY, __FILE__, __LINE__, false));
    if (items == nullptr)
        return;
    int32_t count = AudioDebug_Build(overlay->metrics(), items, CAPACITY);
    for (int32_t i = 0; i < count; i++) {
        const AudioDebugItem& item = items[i];
        if (item.box)
            overlay->fillRect(item.x, item.y, item.width, item.height, item.colour);
        else
            overlay->drawText(item.x, item.y, item.text, item.colour, item.outline);
    }
    MemoryManager::Free(items);
}

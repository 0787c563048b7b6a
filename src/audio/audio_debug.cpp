// The audio debug overlay's rows: one per source that has been played, its queue drawn as boxes.
#include "audio/audio_debug.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "audio/audio.h"
#include "mixer/mixer_state.h"
#include "audio/ogg_audio.h"
#include "audio/ogg_sync.h"
#include "audio/sound_entry.h"
#include "core/thread.h"
#include "core/memory_manager.h"

// Turns the mixer's sources, or one chosen Ogg sync group, into a flat list of text and box items
// and draws them through the registered overlay. The two builders fill an array given by the
// caller and return the number written, holding the mixer's or the group's lock while they walk
// its lists. AudioDebug_Draw joins the halves: it allocates the array, runs a builder with the
// overlay's metrics and passes each item on. Without an overlay or a current context it draws
// nothing.
enum : uint32_t {
    DEBUG_WHITE = 0xFFFFFFFFu,
    DEBUG_PAUSED = 0xFF00FFFFu,
    DEBUG_STOPPED = 0xFF0000FFu,
    DEBUG_MARK = 0xFFFF0000u,
    DEBUG_OUTLINE = 0x0FF00000u,
};

// Kept as a pointer, not a copy, so the overlay must stay alive until another one or null replaces
// it.
static const AudioDebugOverlay* s_overlay;

void AudioDebug_SetOverlay(const AudioDebugOverlay* overlay) { s_overlay = overlay; }

// The audio core's instance at index name - 1 counts when it exists and plays.
static bool AudioDebug_InstancePlays(ALuint source) { return Audio_InstanceOnSource(source) != nullptr; }

// A write position in an array the caller owns. Items_Add keeps count from passing capacity, so
// items should be added through it.
struct ItemList {
    AudioDebugItem* items;
    int32_t capacity;
    int32_t count;
};

// Returns null once the list is full, and the callers then drop their item quietly. Zeroing the
// slot leaves unset fields empty, such as the text of a box.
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

// The attribute has the compiler check the arguments: format is parameter 6 and its values start
// at 7.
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
    // Text that does not fit is cut, leaving at most 127 characters and the terminator.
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

// Walks the context's source list under the mixer lock, one row per source. With a line height of
// 16 the headings stand at 100 and 116 and the first row at 132. Sources in other states, such as
// AL_INITIAL, take up no row.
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
        // The current buffer counts only if the audio core has an instance on this source;
        // otherwise the row shows -1 and "none".
        const MixBuffer* current = AudioDebug_InstancePlays(s->name) ? s->currentBuffer : nullptr;
        Items_Text(&list, 10, y, colour, DEBUG_OUTLINE, "%d", int(s->name));
        Items_Text(&list, 10 + m.w3, y, colour, DEBUG_OUTLINE, "%d", current != nullptr ? int(current->name) : -1);
        Items_Text(&list, 10 + 2 * m.w3, y, colour, DEBUG_OUTLINE, "%d", s->buffersProcessed);
        Items_Text(&list, 10 + 3 * m.w3, y, colour, DEBUG_OUTLINE, "%d", s->buffersQueued);
        // Gain is printed as a whole number scaled by 65536, so 0.5 shows as 32768.
        Items_Text(&list, 10 + 4 * m.w3, y, colour, DEBUG_OUTLINE, "%d", int(s->appliedGain * 65536.0f));
        Items_Text(&list, 10 + 4 * m.w3 + m.w5, y, colour, DEBUG_OUTLINE, "%-10s",
                   current != nullptr && current->textName != nullptr ? current->textName : "none");
        Items_Text(&list, 10 + 4 * m.w3 + m.w5 + 2 * m.w8, y, colour, DEBUG_OUTLINE, "%08x", s->offset);
        // The buffer name has two w8 widths and the offset one, so the boxes begin three widths
        // on. They are 100 wide at steps of 105, which leaves a gap of 5.
        float x = 10 + 4 * m.w3 + m.w5 + 3 * m.w8;
        for (const MixBuffer* b = s->queueHead; b != nullptr; b = b->queueNext, x += 105) {
            Items_Box(&list, x, y, 100, h, colour);
            Items_Text(&list, x + 40, y, DEBUG_MARK, 0, "%d", int(b->name));
            // The mark sits at the played percentage of the box: offset 11025 of 44100 frames
            // gives 25 pixels. The product is formed in 64 bits so a large offset cannot wrap, and
            // the frames test prevents a division by zero.
            if (b == s->currentBuffer && b->frames > 0)
                Items_Box(&list, x + float(uint64_t(s->offset) * 100 / uint64_t(b->frames)), y, 1, h, DEBUG_MARK);
        }
        y += h;
    }
    Mixer_Unlock(c);
    return list.count;
}

// Builds the items with `build` and hands them to the registered overlay.
template <class Build> static void AudioDebug_Draw(Build build)
{
    // Read once, so the pointer tested is also the one used for the whole draw.
    const AudioDebugOverlay* overlay = s_overlay;
    if (overlay == nullptr || alcGetCurrentContext() == nullptr)
        return;
    enum { CAPACITY = 4096 };
    // The texts alone take 4096 times 128 bytes, or 512 KiB, which is a lot for a stack. If the
    // allocation fails, this draw is skipped.
    AudioDebugItem* items =
        static_cast<AudioDebugItem*>(MemoryManager::Alloc(sizeof(AudioDebugItem) * CAPACITY, __FILE__, __LINE__, false));
    if (items == nullptr)
        return;
    int32_t count = build(overlay->metrics(), items, int32_t(CAPACITY));
    // The builder has returned by now and released its lock, so the overlay's functions run
    // without holding up the mixer or the group.
    for (int32_t i = 0; i < count; i++) {
        const AudioDebugItem& item = items[i];
        if (item.box)
            overlay->fillRect(item.x, item.y, item.width, item.height, item.colour);
        else
            overlay->drawText(item.x, item.y, item.text, item.colour, item.outline);
    }
    MemoryManager::Free(items);
}

void Audio_DebugDraw()
{
    AudioDebug_Draw([](const AudioDebugMetrics& m, AudioDebugItem* items, int32_t capacity) {
        return AudioDebug_Build(m, items, capacity);
    });
}

void COggAudio::DrawSyncGroupDebug()
{
    AudioDebug_Draw([](const AudioDebugMetrics& m, AudioDebugItem* items, int32_t capacity) {
        // The strip subtracts event times from this value, so both must come from the same clock.
        return AudioDebug_BuildSyncGroup(m, items, capacity, Clock_Time());
    });
}

void Audio_DrawSyncGroupDebug() { g_OggAudio.DrawSyncGroupDebug(); }

// Does not test items or the context itself; AudioDebug_Draw has checked both before it calls.
int32_t AudioDebug_BuildSyncGroup(const AudioDebugMetrics& metrics, AudioDebugItem* items, int32_t capacity, int64_t now)
{
    ItemList list = {items, capacity, 0};
    int32_t index = g_OggAudio.DebugSyncGroup();
    if (index == -1)
        return 0;
    const uint32_t outline = 0xff000000u;
    COggSyncThread* g = g_OggAudio.GetSyncGroup(index);
    // A group that is missing or not started gets only the count line, since its source and
    // members are not read.
    if (g == nullptr || !g->started) {
        Items_Text(&list, 10, 100, DEBUG_WHITE, outline, "Audio Sync Count %d", g_OggAudio.SyncGroupCount());
        return list.count;
    }
    Items_Text(&list, 10, 100, DEBUG_WHITE, outline, "Audio Sync Count %d Debug %d, %d channels, %d fails",
               g_OggAudio.SyncGroupCount(), index, g->memberCount, g->restartCount.load());
    // These values stand for an idle source and remain if a query fails.
    ALint queued = 0, offset = 0, state = AL_INITIAL;
    alGetSourcei(g->source, AL_BUFFERS_QUEUED, &queued);
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &offset);
    alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    g->Lock();
    SSoundEntry* first = g->capacity > 0 ? g->members[0].currentSound : nullptr;
    int32_t firstChannels = first != nullptr ? first->channels : 1;
    for (ALint k = 0; k < queued; k++)
        Items_Box(&list, 10 + 105.0f * float(k), 128, 100, metrics.lineHeight, DEBUG_WHITE);
    if (queued > 0)
        Items_Box(&list, 10 + float(firstChannels) * float(offset) * 200.0f / 16384.0f, 128, 1, metrics.lineHeight,
                  DEBUG_STOPPED);
    Items_Text(&list, 10, 128, DEBUG_WHITE, outline, "%d buffers queued", int(queued));
    float y = 156;
    // Testing both bounds keeps j inside the members array even if memberCount is larger than
    // capacity.
    for (int32_t j = 0; j < g->memberCount && j < g->capacity; j++, y += metrics.lineHeight) {
        const SOggChannel& m = g->members[j];
        SSoundEntry* e = m.currentSound;
        // The group's lock does not cover this gain, which the ramps in Audio_Tick change. Relaxed
        // order is enough for a value that is only shown.
        float gain = e != nullptr ? std::atomic_ref<float>(e->gain).load(std::memory_order_relaxed) : 0.0f;
        // A playing member at gain 0.01 or less gets its own colour, which sets silent members
        // apart from audible ones.
        uint32_t colour = state == AL_INITIAL   ? 0xff00ffffu
                          : state == AL_PLAYING ? (gain > 0.01f ? 0xff00ff00u : 0xff0000ffu)
                          : state == AL_PAUSED  ? 0xffff0000u
                                                : 0xffff00ffu;
        long long length = m.memberLength;
        long long total = state == AL_INITIAL ? 0 : length;
        // The last number wraps the group's position into the member's length: position 250000
        // with length 100000 shows 50000. A length of zero shows 0 rather than dividing by it.
        Items_Text(&list, 10, y, colour, outline, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)",
                   j, e != nullptr && e->fileName != nullptr ? e->fileName : "NULL", total,
                   e != nullptr ? e->channels : 1, e != nullptr && e->sampleRate >= 1 ? e->sampleRate : 44100, length,
                   length > 0 ? (long long)(g->playPosition.load() % length) : 0LL);
    }
    // The strip: two seconds across the window, the present 10 pixels from its right side.
    float right = metrics.windowWidth - 10;
    // A width of 1024 gives 0.000512 pixels per microsecond, so an event that ended half a second
    // ago ends 256 pixels left of the present.
    float perMicro = metrics.windowWidth / 2000000.0f;
    for (int32_t k = 0; k < g->debugEventCount; k++) {
        const OggSyncDebugEvent& ev = g->debugEvents[k];
        // Stopping at the first event that is too old relies on the events being ordered from
        // newest to oldest.
        if (now - ev.end > 2000000)
            break;
        float x0 = right - float(now - ev.start) * perMicro;
        float x1 = right - float(now - ev.end) * perMicro;
        // Very short events are widened to one pixel so that they stay visible.
        Items_Box(&list, x0, metrics.windowHeight - 50, x1 - x0 > 1 ? x1 - x0 : 1, metrics.lineHeight, ev.colour);
    }
    g->Unlock();
    return list.count;
}

// Recorders: the device-name list, starting and stopping capture, and the per-tick hand-over.
#include "audio/audio_recorder.h"

#include <cstring>
#include <new>

#include "audio/audio.h"
#include "audio/audio_queue.h"
#include "audio/sound_entry.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "data/async_post.h"
#include "data/buffer.h"
#include "data/ds_native.h"

namespace {

// Two separate index spaces: `names` is indexed by device number, `recorders` by recorder id. A
// device number is not a recorder id; the two are matched by comparing name text, which still
// works after the name list has been rebuilt in another order.
struct RecorderTables {
    SAudioRecorder** recorders;
    int32_t recorderCount;
    char** names;
    int32_t nameCount;
};
// Static storage starts zeroed, so both tables begin as null with count 0, and the first ReAlloc
// starts from null.
RecorderTables g_Recorders;

void AudioRecorder_FreeNames()
{
    for (int32_t i = 0; i < g_Recorders.nameCount; i++)
        MemoryManager::Free(g_Recorders.names[i]);
    MemoryManager::Free(g_Recorders.names);
    g_Recorders.names = nullptr;
    g_Recorders.nameCount = 0;
}

int32_t AudioRecorder_Slot(const SAudioRecorder* recorder)
{
    for (int32_t i = 0; i < g_Recorders.recorderCount; i++)
        if (g_Recorders.recorders[i] == recorder)
            return i;
    return -1;
}

// Frees the record but does not close its capture device: the caller must do that first, as the
// only stored handle goes with the record. The slot is set to null, not removed, so other recorder
// ids stay valid.
void AudioRecorder_Delete(int32_t slot)
{
    SAudioRecorder* r = g_Recorders.recorders[slot];
    MemoryManager::Free(r->deviceName);
    MemoryManager::Free(r);
    g_Recorders.recorders[slot] = nullptr;
}

} // namespace

// Rebuilds the device list on each call. Nothing else fills it, so until this has run no device
// number is accepted by the info and start calls. A rebuild can also change which device a number
// means.
int32_t Audio_GetRecorderCount()
{
    AudioRecorder_FreeNames();
    const char* list = alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    int32_t n = 0;
    // The list is a run of zero-terminated names closed by an empty one. "Mic\0Line\0\0" is
    // stepped through at offsets 0 and 4 and ends at 9, giving n = 2.
    for (const char* p = list; p != nullptr && *p != '\0'; p += std::strlen(p) + 1)
        n++;
    // With no devices `names` stays null, as AudioRecorder_FreeNames left it.
    if (n > 0)
        g_Recorders.names = static_cast<char**>(
            MemoryManager::Alloc(sizeof(char*) * size_t(n), "Files/Sound/Audio_Main", __LINE__, true));
    const char* p = list;
    for (int32_t i = 0; i < n; i++, p += std::strlen(p) + 1)
        g_Recorders.names[i] = Audio_CopyText(p);
    g_Recorders.nameCount = n;
    return n;
}

int32_t Audio_GetRecorderInfo(int32_t d)
{
    if (d < 0 || d > g_Recorders.nameCount) {
        g_pLogConsole->Output("audio_get_recorder_info: device %d not available\n", d);
        return -1;
    }
    // The range test above lets d == nameCount through, so it must be caught here before the array
    // is indexed. With two devices, d = 2 is reported as no longer attached and d = 3 as not
    // available.
    if (d == g_Recorders.nameCount || g_Recorders.names[d] == nullptr || g_Recorders.names[d][0] == '\0') {
        g_pLogConsole->Output("audio_get_recorder_info: device %d no longer attached\n", d);
        return -1;
    }
    // The sample rate given here has to match the one Audio_StartRecording opens the device with.
    return CreateDsMap(5, "name", 0.0, g_Recorders.names[d], "index", double(d), nullptr, "data_format", 4.0, nullptr,
                       "sample_rate", 16000.0, nullptr, "channels", 0.0, nullptr);
}

// Returns the recorder id, which is the slot and not the device number, or -1. The id is what
// Audio_StopRecording takes and what each recording event carries as "channel_index".
int32_t Audio_StartRecording(int32_t d)
{
    if (d < 0 || d > g_Recorders.nameCount) {
        g_pLogConsole->Output("audio_start_recording: device %d out of range\n", d);
        return -1;
    }
    if (d == g_Recorders.nameCount || g_Recorders.names[d] == nullptr || g_Recorders.names[d][0] == '\0') {
        g_pLogConsole->Output("audio_start_recording: device %d not available\n", d);
        return -1;
    }
    const char* name = g_Recorders.names[d];
    SAudioRecorder* r = Audio_FindRecorderForDevice(d);
    if (r != nullptr && r->recording) {
        g_pLogConsole->Output("audio_start_recording: device %d already recording\n", d);
        return -1;
    }
    // A recorder that exists but is not recording skips this block and is started again on the
    // device it already holds.
    if (r == nullptr) {
        int32_t slot = 0;
        while (slot < g_Recorders.recorderCount && g_Recorders.recorders[slot] != nullptr)
            slot++;
        if (slot == g_Recorders.recorderCount) {
            g_Recorders.recorders = static_cast<SAudioRecorder**>(MemoryManager::ReAlloc(
                g_Recorders.recorders, sizeof(SAudioRecorder*) * size_t(slot + 1), __FILE__, __LINE__, true));
            // The new slot is made valid and counted before the device is opened, so if the open
            // fails it is simply an empty slot for the next try.
            g_Recorders.recorders[slot] = nullptr;
            g_Recorders.recorderCount = slot + 1;
        }
        // The capture buffer holds 32000 mono samples, two seconds at 16000 per second. If it is
        // not polled within that time, new samples have no room.
        ALCdevice* device = alcCaptureOpenDevice(name, 16000, AL_FORMAT_MONO16, 32000);
        Audio_CheckError("alcCaptureOpenDevice");
        if (device == nullptr) {
            g_pLogConsole->Output("audio_start_recording : Unable to open recording device '%s'\n", name);
            return -1;
        }
        r = static_cast<SAudioRecorder*>(MemoryManager::Alloc(sizeof(SAudioRecorder), __FILE__, __LINE__, true));
        r->sampleRate = 16000;
        r->format = AL_FORMAT_MONO16;
        // The recorder keeps its own copy, because the name list can be freed and rebuilt while it
        // records.
        r->deviceName = Audio_CopyText(name);
        r->device = device;
        g_Recorders.recorders[slot] = r;
    }
    alcCaptureStart(r->device);
    Audio_CheckError("alcCaptureStart");
    r->recording = true;
    int32_t slot = AudioRecorder_Slot(r);
    if (slot < 0)
        g_pLogConsole->Output("audio_start_recording: error finding recording device\n");
    return slot;
}

// Stopping also closes the device and deletes the recorder, so the id is dead afterwards and a
// later start may reuse its slot. Samples captured since the last poll are not handed over.
int32_t Audio_StopRecording(int32_t id)
{
    SAudioRecorder* r = Audio_GetRecorder(id);
    if (r == nullptr || !r->recording) {
        g_pLogConsole->Output("audio_stop_recording : recorder %d is not currently recording\n", id);
        return -1;
    }
    alcCaptureStop(r->device);
    alcCaptureCloseDevice(r->device);
    AudioRecorder_Delete(id);
    return 0;
}

SAudioRecorder* Audio_GetRecorder(int32_t id)
{
    return id >= 0 && id < g_Recorders.recorderCount ? g_Recorders.recorders[id] : nullptr;
}

// The match is by name text, so two devices listed under the same name share one recorder.
SAudioRecorder* Audio_FindRecorderForDevice(int32_t d)
{
    if (d < 0 || d >= g_Recorders.nameCount || g_Recorders.names[d] == nullptr)
        return nullptr;
    for (int32_t i = 0; i < g_Recorders.recorderCount; i++) {
        SAudioRecorder* r = g_Recorders.recorders[i];
        if (r != nullptr && r->deviceName != nullptr && std::strcmp(r->deviceName, g_Recorders.names[d]) == 0)
            return r;
    }
    return nullptr;
}

void Audio_PollRecorders()
{
    for (int32_t i = 0; i < g_Recorders.recorderCount; i++) {
        SAudioRecorder* r = g_Recorders.recorders[i];
        if (r == nullptr || !r->recording)
            continue;
        ALCint n = 0;
        alcGetIntegerv(r->device, ALC_CAPTURE_SAMPLES, 1, &n);
        // Until a batch is ready the samples stay in the device and are counted again on the next
        // tick.
        if (!Recorder_BatchReady(n, r->sampleRate))
            continue;
        // Each 16-bit mono sample takes two bytes: n = 1600 needs 3200 bytes.
        int32_t b = Buffer_New(2 * n, BUFFER_FAST, 0);
        IBuffer* buffer = Buffer_Get(b);
        // Nothing has been taken from the device yet, so the samples are still there for the next
        // tick.
        if (buffer == nullptr)
            continue;
        // Reading removes the n samples from the device, so the next poll counts only newer ones.
        alcCaptureSamples(r->device, buffer->m_data, n);
        buffer->m_usedSize = buffer->m_size < 2 * n ? buffer->m_size : 2 * n;
        // "channel_index" is the recorder's slot, and "data_len" is in bytes, not samples.
        int32_t map = CreateDsMap(3, "buffer_id", double(b), nullptr, "channel_index", double(i), nullptr, "data_len",
                                  double(2 * n), nullptr);
        Async_PostEventWithMapAndBuffer(map, b, ASYNC_EVENT_AUDIO_RECORDING);
    }
}

// Stopping empties slots without shrinking the table, so the count holds during the loop. An empty
// slot just logs a line and is passed over.
void Audio_StopAllRecorders()
{
    for (int32_t i = 0; i < g_Recorders.recorderCount; i++)
        Audio_StopRecording(i);
}

// Full teardown: unlike Audio_StopAllRecorders it passes empty slots silently, also deletes
// recorders that are not recording, and frees both tables. With pointers and counts back at zero,
// a later start can build them anew.
void Audio_FreeRecorders()
{
    for (int32_t i = 0; i < g_Recorders.recorderCount; i++)
        if (g_Recorders.recorders[i] != nullptr) {
            if (g_Recorders.recorders[i]->recording) {
                // Capture is stopped and closed while the record still holds the device handle;
                // the delete below would lose it.
                alcCaptureStop(g_Recorders.recorders[i]->device);
                alcCaptureCloseDevice(g_Recorders.recorders[i]->device);
            }
            AudioRecorder_Delete(i);
        }
    MemoryManager::Free(g_Recorders.recorders);
    g_Recorders.recorders = nullptr;
    g_Recorders.recorderCount = 0;
    AudioRecorder_FreeNames();
}

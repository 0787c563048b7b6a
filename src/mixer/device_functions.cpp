// The exported device functions: opening output with its silent fallback, capture, and device queries.
#include <cstring>

#include "mixer/alu.h"
#include "mixer/system_al.h"
#include "core/console.h"
#include "core/memory_manager.h"

// The last capture-device list the system library gave, kept for the caller.
static char* s_captureList;

// Counts any error reported at this point as a failure, whichever call raised it.
static bool Open_Failed() { return alGetError() != AL_NO_ERROR; }

// Opens in stages, each tried only if those before it succeeded. The fallback has the same handle
// type, so a caller sees the difference only in the console message.
ALCdevice* alcOpenDevice(const ALCchar* name)
{
    (void)name;
    ALCdevice_openal* device = Device_New<ALCdevice_openal>();
    // Without the library, its device or context, or the playback thread, nothing would mix or advance:
    // sources would stay playing for ever, so the silent device takes over.
    bool failed = Open_Failed() || device->al.handle == nullptr;
    if (!failed) {
        device->OpenPlayback("null");
        failed = Open_Failed() || device->systemContext == nullptr;
    }
    if (!failed) {
        // The panning table is filled before playback starts, because the playback thread may mix
        // as soon as it runs.
        aluBuildPanning(device);
        failed = Open_Failed();
    }
    if (!failed) {
        device->ResetPlayback();
        failed = Open_Failed();
    }
    if (!failed) {
        device->StartPlayback();
        // A thread that did not start need not raise an AL error, so the flag is tested as well.
        failed = Open_Failed() || !device->threadStarted;
    }
    if (!failed)
        return device;
    Device_Delete(device);
    g_pLogConsole->Output("Could not initialize audio output device.  Falling back to use dummy output.\n");
    ALCdevice_null* silent = Device_New<ALCdevice_null>();
    silent->OpenPlayback("null");
    aluBuildPanning(silent);
    silent->ResetPlayback();
    silent->StartPlayback();
    return silent;
}

ALCboolean alcCloseDevice(ALCdevice* device)
{
    if (device == nullptr)
        return ALC_FALSE;
    // Playback is stopped before the device is closed, and the object is deleted last because both
    // calls need it.
    device->StopPlayback();
    device->ClosePlayback();
    Device_Delete(device);
    return ALC_TRUE;
}

ALCdevice* alcCaptureOpenDevice(const ALCchar* name, ALuint frequency, ALCenum format, ALCsizei size)
{
    (void)frequency;
    (void)format;
    (void)size;
    // The caller's rate, format and size are replaced by fixed ones: 16000 Hz, 16-bit mono, and a
    // system-side buffer of 65536 samples, about 4.1 seconds.
    ALCdevice_capture_openal* device = Device_New<ALCdevice_capture_openal>();
    if (SystemAL_Load(&device->al, true))
        device->systemCapture = SYSAL_CALL(&device->al, alcCaptureOpenDevice, SysCaptureOpen, nullptr, name, 16000u,
                                           int(AL_FORMAT_MONO16), 65536);
    // Recording without a system capture device would succeed silently; the caller learns of it here.
    if (device->systemCapture == nullptr) {
        // OpenCapture has not run yet, so the destructor has no ring or running thread to close
        // and just unloads the library and deletes the thread record.
        Device_Delete(device);
        return nullptr;
    }
    // Room for 32000 samples is two seconds at 16 kHz, which makes a ring of 64001 bytes.
    device->OpenCapture(16000, 32000);
    return device;
}

ALCboolean alcCaptureCloseDevice(ALCdevice* device)
{
    if (device == nullptr)
        return ALC_FALSE;
    device->StopCapture();
    device->CloseCapture();
    // The destructor closes the system capture device and unloads the library.
    Device_Delete(device);
    return ALC_TRUE;
}

void alcCaptureStart(ALCdevice* device)
{
    if (device != nullptr)
        device->StartCapture();
}

void alcCaptureStop(ALCdevice* device)
{
    if (device != nullptr)
        device->StopCapture();
}

void alcCaptureSamples(ALCdevice* device, ALCvoid* buffer, ALCsizei samples)
{
    if (device != nullptr)
        device->CaptureSamples(buffer, samples);
}

void alcGetIntegerv(ALCdevice* device, ALCenum param, ALCsizei size, ALCint* values)
{
    if (param != ALC_CAPTURE_SAMPLES) {
        g_pLogConsole->Output("ZyOpenAl alcGetIntegerv currently does not support parameter %d\n", param);
        return;
    }
    // One int is written however large size is; a null device reports zero samples.
    if (size > 0 && values != nullptr)
        *values = device != nullptr ? device->AvailableSamples() : 0;
}

// Copies a list of NUL-terminated names ending in an empty name.
static char* CopyNameList(const char* list)
{
    // Adds up each name with its NUL until an empty name. For "ab" and "c" that is 3 + 2 = 5, and
    // the copy takes 6 bytes to include the final NUL.
    size_t length = 0;
    while (list[length] != '\0')
        length += std::strlen(list + length) + 1;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, list, length + 1);
    return copy;
}

const ALCchar* alcGetString(ALCdevice* device, ALCenum param)
{
    if (param == ALC_DEVICE_SPECIFIER)
        return device != nullptr ? "ZyOpenAL Device" : nullptr;
    if (param != ALC_CAPTURE_DEVICE_SPECIFIER)
        return nullptr;
    if (device != nullptr) {
        g_pLogConsole->Output("ZyOpenAl alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    // The library is loaded just for this query, so no open capture device is needed.
    SystemAL al;
    if (!SystemAL_Load(&al, true))
        return nullptr;
    const char* list = SYSAL_CALL(&al, alcGetString, SysGetString, nullptr, nullptr, ALC_CAPTURE_DEVICE_SPECIFIER);
    // Frees the list handed out earlier, so the caller's old pointer ends here. A failed load
    // returns before this point and leaves that list intact.
    MemoryManager::Free(s_captureList);
    // Copied before the unload, since the library owns the original text.
    s_captureList = list != nullptr ? CopyNameList(list) : nullptr;
    SystemAL_Unload(&al);
    return s_captureList;
}

// Reading the error does not reset it.
ALCenum alcGetError(ALCdevice* device) { return device != nullptr ? device->error : ALC_NO_ERROR; }

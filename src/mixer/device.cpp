// The device base class, device records through the memory manager, their thread records, and the
// system OpenAL library reached through its own dlopen handle.
#include "mixer/device.h"

#include <dlfcn.h>

#include <cstring>

#include "mixer/alu.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "core/thread.h"

// Gives devices their starting values, manages their storage and loads the system's OpenAL library
// at run time. Device_New builds an object in memory from Device_Memory, and Device_Delete must
// undo it. SystemAL_Load fills a table of function pointers that stays usable until
// SystemAL_Unload.
ALCdevice_struct::ALCdevice_struct()
    : error(ALC_NO_ERROR), format(AL_FORMAT_STEREO16), frequency(48000), updateSize(1600), listenerMask(1),
      panningChannels(0), speakerSlot{}, panning{}, thread(nullptr), block(nullptr)
{
}

ALCdevice_struct::~ALCdevice_struct() = default;

void* Device_Memory(size_t size) { return MemoryManager::Alloc(size, __FILE__, __LINE__, true); }

void Device_Delete(ALCdevice_struct* device)
{
    if (device == nullptr)
        return;
    // The destructor is virtual, so the derived class cleans up first; the storage came from
    // MemoryManager and must return there, not go through delete.
    device->~ALCdevice_struct();
    MemoryManager::Free(device);
}

// The order must match SystemALFunction, whose values index the loaded table; a shift would call
// the wrong function.
const char* const g_SystemALNames[SYS_FUNCTION_COUNT] = {
    "alcCreateContext", "alcOpenDevice", "alcMakeContextCurrent", "alGenBuffers", "alGenSources",
    "alGetError", "alBufferData", "alSourceQueueBuffers", "alSourcePlay", "alSourceStop",
    "alGetSourcei", "alSourceUnqueueBuffers", "alDeleteSources", "alDeleteBuffers",
    "alcDestroyContext", "alcCloseDevice", "alcGetString", "alcGetIntegerv", "alcCaptureOpenDevice",
    "alcCaptureCloseDevice", "alcCaptureStart", "alcCaptureStop", "alcCaptureSamples",
};

// Only the pointers are stored, so a replacement name must outlive its use here.
static std::atomic<const char*> s_libraryNames[2] = {{"libopenal.so"}, {"libopenal.so.1"}};

void SystemAL_SetLibraryNames(const char* first, const char* second)
{
    s_libraryNames[0].store(first != nullptr ? first : "libopenal.so");
    s_libraryNames[1].store(second != nullptr ? second : "libopenal.so.1");
}

// Immediate binding, not RTLD_DEEPBIND: the library binds its entry points inside itself, so the
// executable's exports of the same names never reach into it.
bool SystemAL_Load(SystemAL* al, bool quiet)
{
    std::memset(al, 0, sizeof(SystemAL));
    al->handle = dlopen(s_libraryNames[0].load(), RTLD_NOW);
    if (al->handle == nullptr)
        al->handle = dlopen(s_libraryNames[1].load(), RTLD_NOW);
    if (al->handle == nullptr) {
        if (!quiet)
            g_pLogConsole->Output("dlopen failed to open libopenal.so, there will be no sound!\n");
        return false;
    }
    if (!quiet)
        g_pLogConsole->Output("Opened libopenal.so...\n");
    for (int i = 0; i < SYS_FUNCTION_COUNT; i++) {
        // A symbol that is not found leaves a null entry, and the load still returns true.
        al->functions[i] = dlsym(al->handle, g_SystemALNames[i]);
        if (!quiet)
            g_pLogConsole->Output("%s : %p\n", g_SystemALNames[i], al->functions[i]);
    }
    return true;
}

void SystemAL_Unload(SystemAL* al)
{
    if (al->handle != nullptr)
        dlclose(al->handle);
    // Drops pointers into the closed library and makes a repeated unload do nothing.
    std::memset(al, 0, sizeof(SystemAL));
}

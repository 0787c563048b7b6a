// What the runner calls to register, start, step and end the network, HTTP and platform-service parts of
// the game.
#pragma once
#include <cstdint>

struct HTTP_REQ_CONTEXT;

// Registration of the platform-service builtins of the "Ombi.." group: the script-object runtime entries
// first, then the platform-service builtins.
void PlatformServices_RegisterFunctions();
// The Windows 8 and UWP shell names.
void Win8_RegisterFunctions();
// The http_ rows of the "File.." family, between the ini rows and the JSON rows.
void Http_RegisterFunctions();
void Network_RegisterFunctions();
// Logs "InitPushFunctions..." to the start-up console, makes the queue and registers the six builtins.
void InitPushFunctions();
// The platform builtin variables os_type, os_device, os_version, os_browser and the browser size.
void PlatformServices_RegisterVariables();
// The platform-service constants scripts compare answers against (systems, devices, browsers,
// achievement codes, asset and data-structure kinds, on-screen keyboard settings): runs the platform's
// own hook, then defines every group in order; after the builtin constant rows.
void PlatformServices_DefineConstants();
// Posts the system event {"event_type": "audio_system_status", "status": "available"} (75).
void AudioSystem_PostAvailable();

// Once per step, after the input update: the platform's frame hook, the achievement sender, then a lost
// window focus registers a pause and the pause part runs.
void PlatformServices_Step();
// The per-step pass over every socket slot.
void Network_ProcessSockets();
// The pass run first by every asynchronous request pass; nothing consumes push events on this platform.
void PushQ_Process();
// Script calls queued by native platform code: runs the calls queued before the pass began, outside the
// lock; a call cut short, or one whose script index is not a script, is dropped.
void ScriptCallbacks_Process();
// First in every request pass: drives the running transfer; when it is over completes it and starts
// the oldest queued request, or prints "done 1\n" and releases the multi handle.
void Http_Tick();
// The progress map {"id", "status" 1, "url", "contentLength", "sizeDownloaded"}; returns 62.
int32_t Http_BuildProgressMap(HTTP_REQ_CONTEXT* context, void* userData, int32_t* asyncLoad);

// The request list's end: every posted result reaches scripts as an "other" event (60-75) performed with
// its ds_map in async_load by the runner's request pass; what is still listed at the end goes without
// one. Every context's clean-up and deletion, without events; the running transfer is released first.
void AsyncQueue_FreeAll();
// The achievement cache written in list order; an empty list empties the file (posts sent are not read
// back) but makes none where there was none.
void AchievementCache_Save();
// Empties the achievement cache without saving (process end, tests).
void AchievementCache_Clear();
// Frees every socket slot in order and restores the configuration's defaults.
void Network_Shutdown();
// At process exit: "done 1\n" when libcurl was initialised, the handles released, libcurl cleaned up,
// then every context freed without its event.
void Http_Shutdown();

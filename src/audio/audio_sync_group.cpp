// Sync groups as the audio core offers them to scripts, and the switches of the audio debug views.
#include "audio/audio_sync_group.h"

#include "audio/audio.h"
#include "audio/ogg_audio.h"
#include "audio/sound_entry.h"
#include "core/console.h"
#include "core/run_state.h"
#include "os/load_save.h"

// Passes script requests for sync groups to g_OggAudio and sets the shared debug overlay flags. A
// group is created first, and its index then goes to Audio_PlayInSyncGroup, which vets the sound
// before its entry joins the group.
int32_t Audio_CreateSyncGroup(bool loop)
{
    int32_t index = g_OggAudio.CreateSyncGroup(loop);
    Audio_CheckError("Audio_CreateSyncGroup");
    return index;
}

int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId)
{
    if (!Audio_Active())
        return -1;
    SSoundEntry* e = Audio_GetSound(soundId);
    if (e == nullptr) {
        g_pLogConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!SoundEntry_IsStreamed(e)) {
        g_pLogConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!Audio_CheckGroupLoaded(soundId, e))
        return -1;
    // The sync route of PlaySound does not check the path, and SOggChannel::Open fails without
    // one, so it is filled in here.
    if (e->streamedFromFile && e->resolvedPath == nullptr && e->fileName != nullptr) {
        char path[LOADSAVE_PATH_SIZE];
        if (LoadSave_ResolveBundlePath(path, int(sizeof(path)), e->fileName) == 0
            && LoadSave_BundleFileExists(e->fileName))
            e->resolvedPath = Audio_CopyText(path);
    }
    // Channel -1 is accepted because PlaySound branches to the group before it looks at the
    // channel.
    return g_OggAudio.PlaySound(-1, e, false, 1, group, 0.0f);
}

void Audio_DebugOverlay(bool on) { g_DebugOverlayFlags = on ? AUDIO_OVERLAY_AUDIO : 0; }

void Audio_SyncGroupDebug(int32_t group)
{
    // Plain assignment, so choosing this view switches the audio view off.
    g_DebugOverlayFlags = group == -1 ? 0 : AUDIO_OVERLAY_SYNC_GROUP;
    g_OggAudio.SetDebugSyncGroup(group);
}

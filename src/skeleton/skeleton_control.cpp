// Animation control and queries on an instance's skeleton: tracks, mixes, skins, seeking and frame counts.
#include <cmath>
#include <cstring>

#include "core/console.h"
#include "skeleton/skeleton_animation.h"
#include "skeleton/skeleton_data.h"
#include "skeleton/skeleton_pose.h"

// Controls the tracks, mixes and skin of a skeleton instance and answers frame questions about its
// animations. Names are resolved to indices in the shared skeleton data, and the pose and
// animation state are then driven by index. Seeking and reading a frame both go through one helper
// that turns a track's animation into a period in frames, so both wrap the same way. Name queries
// share a lookup that logs a warning when the animation is missing.
static bool SkeletonInstance_Ready(const SkeletonInstance* r)
{
    return r && r->skeleton && r->state;
}

bool SkeletonInstance_SetAnimation(SkeletonInstance* r, const char* name)
{
    return SkeletonInstance_SetAnimationOnTrack(r, name, 0);
}

bool SkeletonInstance_SetAnimationOnTrack(SkeletonInstance* r, const char* name, int32_t track)
{
    if (!SkeletonInstance_Ready(r))
        return false;
    // A null name picks animation 0, but only on track 0 and only when the data holds an
    // animation; on another track it gives -1 and the call fails.
    int32_t animation = name ? SkeletonData_FindAnimation(r->data, name) : track == 0 && r->data->animationCount > 0 ? 0 : -1;
    if (animation < 0)
        return false;
    if (track == 0)
        return SkeletonInstance_StartAnimation(r, animation);
    SkeletonAnimState_SetAnimation(r->state, track, animation, true);
    return false;
}

const char* SkeletonInstance_GetAnimationName(const SkeletonInstance* r, int32_t track)
{
    const SkeletonTrackEntry* e = r ? SkeletonAnimState_Track(r->state, track) : nullptr;
    return e ? r->data->animations[e->animation].name : "";
}

int32_t SkeletonInstance_TrackCount(const SkeletonInstance* r)
{
    return r && r->state ? r->state->trackCount : 0;
}

void SkeletonInstance_ClearTrack(SkeletonInstance* r, int32_t track)
{
    // The range check comes first, so a negative or past-the-end track is ignored.
    if (r && r->state && track >= 0 && track < r->state->trackCount)
        SkeletonAnimState_ClearTrack(r->state, track);
}

bool SkeletonInstance_SetMix(SkeletonInstance* r, const char* from, const char* to, float duration)
{
    int32_t a = r ? SkeletonData_FindAnimation(r->data, from) : -1;
    int32_t b = r ? SkeletonData_FindAnimation(r->data, to) : -1;
    // With a null instance both indices are -1, so this test returns before r->state is read.
    if (a < 0 || b < 0 || !r->state)
        return false;
    SkeletonAnimState_SetMix(r->state, a, b, duration);
    return true;
}

bool SkeletonInstance_SetSkin(SkeletonInstance* r, const char* name)
{
    if (!SkeletonInstance_Ready(r))
        return false;
    // Stays true when no name is given and the data has no default skin: there is nothing to set,
    // which counts as success.
    bool set = true;
    if (name)
        set = SkeletonPose_SetSkin(r->skeleton, name);
    else if (const char* fallback = SkeletonData_DefaultSkin(r->data))
        set = SkeletonPose_SetSkin(r->skeleton, fallback);
    // Runs even when the skin was not found, so the slots return to their setup state either way.
    SkeletonPose_SetSlotsToSetup(r->skeleton);
    return set;
}

const char* SkeletonInstance_GetSkinName(const SkeletonInstance* r)
{
    return r && r->skeleton && r->skeleton->skin >= 0 ? r->data->skins[r->skeleton->skin].name : "";
}

// The track's entry and period r × duration at rate B; null when the track or rate gives none.
static SkeletonTrackEntry* SkeletonInstance_Seekable(const SkeletonInstance* r, int32_t track, double* rate,
    double* period)
{
    SkeletonTrackEntry* e = r ? SkeletonAnimState_Track(r->state, track) : nullptr;
    *rate = SkeletonInstance_RateB();
    // The period is written only past this point, so callers must test the returned entry before
    // they read it.
    if (!e || *rate <= 0)
        return nullptr;
    *period = *rate * double(r->data->animations[e->animation].duration);
    return e;
}

float SkeletonInstance_GetFrame(const SkeletonInstance* r, int32_t track)
{
    double rate, period;
    const SkeletonTrackEntry* e = SkeletonInstance_Seekable(r, track, &rate, &period);
    if (!e || period <= 0)  // an empty animation stays at frame 0
        return 0.0f;
    // The second fmod lifts negative times into range. With a period of 60 frames, 75 gives 15,
    // while -15 first stays -15, then becomes 45.
    return float(std::fmod(std::fmod(double(e->trackTime) * rate, period) + period, period));
}

float SkeletonInstance_SetFrame(SkeletonInstance* r, int32_t track, float frame)
{
    double rate, period;
    SkeletonTrackEntry* e = SkeletonInstance_Seekable(r, track, &rate, &period);
    if (!e || period <= 0)
        return frame;
    // Wraps as GetFrame does: with a period of 60, frame -10 lands on 50.
    double w = std::fmod(std::fmod(double(frame), period) + period, period);
    e->trackTime = float(w / rate);
    e->lastTime = e->trackTime;  // seeking passes no event keys
    r->forceUpdate = true;
    return float(w / rate);
}

static const SkeletonAnimationData* SkeletonInstance_Named(const SkeletonInstance* r, const char* name)
{
    int32_t a = r ? SkeletonData_FindAnimation(r->data, name) : -1;
    if (a < 0) {
        g_pLogConsole->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return nullptr;
    }
    return &r->data->animations[a];
}

float SkeletonInstance_GetAnimationDuration(const SkeletonInstance* r, const char* name)
{
    const SkeletonAnimationData* a = SkeletonInstance_Named(r, name);
    return a ? a->duration : 0.0f;
}

int32_t SkeletonInstance_GetAnimationFrames(const SkeletonInstance* r, const char* name)
{
    const SkeletonAnimationData* a = SkeletonInstance_Named(r, name);
    if (!a)
        return 0;
    // Adding 0.5 before truncating rounds to the nearest frame: 37.5 gives 38 and 37.2 gives 37.
    double frames = std::trunc(double(SkeletonInstance_RateB()) * double(a->duration) + 0.5);
    // Checked before the cast, since converting an out-of-range double is undefined; NaN fails
    // both comparisons and gives 0.
    return frames > -2147483648.0 && frames < 2147483647.0 ? int32_t(frames) : 0;
}

int32_t SkeletonInstance_GetEventFrames(const SkeletonInstance* r, const char* animation, const char* event,
    double* frames, int32_t max)
{
    const SkeletonAnimationData* a = SkeletonInstance_Named(r, animation);
    if (!a)
        return 0;
    const SkeletonTimeline* keys = a->events;
    if (!keys) {
        g_pLogConsole->Output("WARNING: Could not find any events in animation \"%s\"\n", animation);
        return 0;
    }
    double rate = SkeletonInstance_RateC();
    int32_t count = 0;
    // Event timelines store no values beside the time, so frames[i] is directly key i's time.
    // Matches past max are dropped, and a null event name matches nothing.
    for (int32_t i = 0; i < keys->keyCount && count < max; i++)
        if (event && std::strcmp(r->data->events[keys->events[i]].name, event) == 0)
            frames[count++] = double(keys->frames[i]) * rate;
    if (count == 0)
        g_pLogConsole->Output("WARNING: Could not find event with name \"%s\" in animation \"%s\"\n",
            event ? event : "", animation);
    return count;
}

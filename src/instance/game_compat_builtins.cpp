// Room and game builtins kept for old games that do nothing here: transitions and the scheduler resolution,
// and sleep.
#include <cmath>
#include <cstdint>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "instance/game_builtins.h"
#include "os/timing.h"

int64_t Game_SleepMicroseconds(double milliseconds)
{
    // NaN and waits of no length do not sleep; a wait past what 64 bits count stops there.
    if (!(milliseconds > 0))
        return 0;
    double microseconds = milliseconds * 1000.0;
    if (microseconds >= 9.2e18)
        return INT64_MAX;
    return static_cast<int64_t>(microseconds);
}

GAME_BUILTIN(F_TransitionDefine)
{
    (void)self, (void)other, (void)argc, (void)args;
    Game_SetReal(result, -1);
}

GAME_BUILTIN(F_TransitionExists)
{
    (void)self, (void)other, (void)argc, (void)args;
    Game_SetReal(result, -1);
}

GAME_BUILTIN(F_SchedulerResolutionSet)
{
    (void)self, (void)other, (void)argc, (void)args, (void)result;
}

GAME_BUILTIN(F_SchedulerResolutionGet)
{
    (void)self, (void)other, (void)argc, (void)args;
    Game_SetReal(result, -1);
}

GAME_BUILTIN(F_Sleep)
{
    (void)self, (void)other, (void)argc, (void)result;
    int64_t microseconds = Game_SleepMicroseconds(ZyGetReal(args, 0));
    if (microseconds > 0)
        Timing_Sleep(microseconds, false);
}

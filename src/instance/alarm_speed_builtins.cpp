// The alarm builtins of the calling instance and the game-speed builtins of the main frame timer, and
// their rows.
#include <cmath>

#include "core/builtin_record.h"
#include "core/rvalue.h"
#include "data/builtin_result.h"
#include "instance/alarm_speed_builtins.h"
#include "instance/instance.h"
#include "instance/instance_setup.h"
#include "os/timing.h"
#include "script/builtin_table.h"
#include "script/runtime_error.h"

// The slowest rate kept: one frame every 2^40 µs (about twelve days), so the timer's frame interval
// and its running sum stay far inside int64.
constexpr double GAME_SPEED_MIN_RATE = 1000000.0 / 1099511627776.0;

enum GameSpeedUnit : int32_t {
    GAME_SPEED_FPS = 0,
    GAME_SPEED_MICROSECONDS = 1,
};

// Numbers outside 0 to 11 are ignored by the instance.
void F_AlarmSet(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    if (self)
        self->SetAlarm(ZyGetInt32(args, 0), ZyGetInt32(args, 1));
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    BuiltinResult_Real(result, self ? self->GetAlarm(ZyGetInt32(args, 0)) : -1);
}

// 0 leaves the timer measuring; a NaN changes nothing; unknown units change nothing.
void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    double value = ZyGetReal(args, 0);
    int32_t unit = ZyGetInt32(args, 1);
    if (std::isnan(value))
        return;
    if (value < 0) {
        RaiseError("game_set_speed() - game time can't run backwards");
        return;
    }
    if (value == 0) {
        FrameTimer_SetFPS(&g_GameTimer, 0);
        return;
    }
    double rate;
    if (unit == GAME_SPEED_MICROSECONDS)
        rate = 1000000.0 / value;
    else if (unit == GAME_SPEED_FPS)
        rate = value;
    else
        return;
    FrameTimer_SetFPS(&g_GameTimer, rate < GAME_SPEED_MIN_RATE ? GAME_SPEED_MIN_RATE : rate);
}

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!(g_GameTimer.fixedRate > 0)) {
        BuiltinResult_Real(result, 0);
        return;
    }
    double rate = FrameTimer_GetFPS(&g_GameTimer);
    BuiltinResult_Real(result, ZyGetInt32(args, 0) == GAME_SPEED_FPS ? rate : 1000000.0 / rate);
}

void AlarmBuiltins_Register()
{
    Code_Function_Add("alarm_set", F_AlarmSet, 2, true);
    Code_Function_Add("alarm_get", F_AlarmGet, 1, true);
}

void GameSpeedBuiltins_Register()
{
    Code_Function_Add("game_set_speed", F_GameSetSpeed, 2, true);
    Code_Function_Add("game_get_speed", F_GameGetSpeed, 2, true);
}

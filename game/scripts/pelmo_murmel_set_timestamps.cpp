// The script file pelmo_murmel_set_timestamps: its script and its initialiser.
#include "game/presence.h"

// Start and end as offsets in seconds from now, each handed on as the two 32-bit halves of its
// Unix time; an offset not given stays zero. A bad offset raises before anything is marked.
GAME_FUNCTION(qsl_Script_pelmo_murmel_set_timestamps)
{
    GAME_FRAME();
    GameValue start(Game_Arg(argc, args, 0));
    GameValue end;
    if (argc > 1)
        end.Set(args[1]);
    Presence_With(self, other, [&](CInstance* s, CInstance* o) {
        GameValue startLow(0.0), startHigh(0.0), endLow(0.0), endHigh(0.0);
        auto halves = [&](const RValue* offset, GameValue& low, GameValue& high) {
            GameValue time;
            qsl_Script_qslscripts_unix_timestamp(s, o, time.v, 0, nullptr);
            GameValue seconds(RValue_ToReal(offset));
            RValue_AddAssign(&time.v, &seconds.v);
            int64_t n = RValue_ToInt64(&time.v);
            low.Out()->kind = VALUE_INT64;
            low.v.v64 = int64_t(uint64_t(n) & 0xFFFFFFFFu);
            high.Out()->kind = VALUE_INT64;
            high.v.v64 = n >> 32;
        };
        if (!Game_IsUndefined(&start.v))
            halves(&start.v, startLow, startHigh);
        if (!Game_IsUndefined(&end.v))
            halves(&end.v, endLow, endHigh);
        Game_SetSelfReal(s, g_var_Is_dirty, 1);
        RPC_SetTimestamps(s, o, &startLow.v, &startHigh.v, &endLow.v, &endHigh.v);
    });
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_set_timestamps)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_set_timestamps, qsl_Script_pelmo_murmel_set_timestamps);
}

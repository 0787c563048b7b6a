// The script file qslscripts_unix_timestamp: its script and its initialiser.
#include "game/presence.h"

// Whole seconds between 1970-01-01 UTC and a date-time (now by default). The date time zone
// is put back on every exit, errors included, so later date builtins keep the zone the game chose.
GAME_FUNCTION(qsl_Script_qslscripts_unix_timestamp)
{
    GAME_FRAME();
    GameValue zone;
    Game_Call(self, other, zone, g_fn_date_get_timezone);
    struct ZoneRestore {
        CInstance* self;
        CInstance* other;
        const RValue* zone;
        ~ZoneRestore() { Game_CallDrop(self, other, g_fn_date_set_timezone, {zone}); }
    };
    GameValue utc(1.0);
    Game_CallDrop(self, other, g_fn_date_set_timezone, {&utc.v});
    ZoneRestore restore{self, other, &zone.v};
    GameValue when;
    if (argc > 0)
        when.Set(args[0]);
    else
        Game_Call(self, other, when, g_fn_date_current_datetime);
    GameValue epoch(25569.0), span, seconds;
    Game_Call(self, other, span, g_fn_date_second_span, {&epoch.v, &when.v});
    Game_Call(self, other, seconds, g_fn_round, {&span.v});
    Game_Return(result, &seconds.v);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_qslscripts_unix_timestamp)
{
    GAME_FRAME();
    Game_BindScript(g_var_qslscripts_unix_timestamp, qsl_Script_qslscripts_unix_timestamp);
}

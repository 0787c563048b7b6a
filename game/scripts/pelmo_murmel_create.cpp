// The script file pelmo_murmel_create: its script and its initialiser.
#include "game/presence.h"

// Makes the one presence instance when there is none, resets its state and asks the library to start
// (only until it once said yes). Answers whether the library is initialised.
GAME_FUNCTION(qsl_Script_pelmo_murmel_create)
{
    GAME_FRAME();
    GameValue app;
    Game_Call(self, other, app, g_fn_string, {Game_Arg(argc, args, 0)});
    GameValue store("");
    // The second argument is optional; without it RPC_Init receives the empty string.
    if (argc > 1)
        store.Set(args[1]);

    GameValue target, exists;
    Game_GetGlobal(g_var___pelmo_murmel, target);
    // Covers both the noone that qsl_GlobalScript_0 stores at start and the id of an instance that
    // has since been destroyed.
    Game_Call(self, other, exists, g_fn_instance_exists, {&target.v});
    if (!Game_True(&exists.v)) {
        GameValue zero(0.0), object(static_cast<double>(OBJECT_pelmoMurmel)), made;
        Game_Call(self, other, made, g_fn_instance_create_depth, {&zero.v, &zero.v, &zero.v, &object.v});
        Game_With(self, other, &made.v, [](CInstance* s, CInstance*) {
            GameValue id;
            Game_GetSelf(s, g_var_id, id);
            Game_SetGlobal(g_var___pelmo_murmel, &id.v);
            return true;
        });
    }

    bool initialised = true;
    // Read again, because the branch above may just have replaced the id.
    Game_GetGlobal(g_var___pelmo_murmel, target);
    Game_With(self, other, &target.v, [&](CInstance* s, CInstance* o) {
        // This reset runs on every call, also when the library was started earlier: registered
        // handlers and collected avatars are dropped, and nothing is published until another
        // "ready" answer sets Is_ready.
        Game_SetSelfReal(s, g_var_Is_dirty, 0);
        Game_SetSelfReal(s, g_var_Is_ready, 0);
        Game_SetSelf(s, g_var_Last_error_code, Game_Undefined());
        Game_SetSelf(s, g_var_Last_error_msg, Game_Undefined());
        GameValue six(6.0), handlers;
        Game_Call(s, o, handlers, g_fn_array_create, {&six.v});
        Game_SetSelf(s, g_var_Handlers, &handlers.v);
        GameValue dummy(static_cast<double>(g_fn_script_pelmo_murmel_dummy_function.index));
        // Each slot gets an array of its own, in the script and user value order that
        // pelmoMurmel_event_async_social reads by index 0 and 1.
        for (int32_t i = 0; i < 6; i++) {
            GameValue slot;
            Game_NewArray(s, o, slot, {&dummy.v, Game_Undefined()});
            Game_SetSelfAt(s, g_var_Handlers, i, &slot.v);
        }
        GameValue avatars;
        Game_NewArray(s, o, avatars);
        Game_SetSelf(s, g_var_Avatars, &avatars.v);
        Game_SetSelfReal(s, g_var_Num_avatars, 0);

        GameValue started;
        // Discord_initialized is left out of the reset above, since it must outlive repeated
        // calls; pelmoMurmel_event_create gives it its first 0.
        Game_GetSelf(s, g_var_Discord_initialized, started);
        if (!Game_True(&started.v)) {
            GameValue answer, one(1.0);
            RPC_Init(s, o, answer, &app.v, &store.v);
            // Only an answer equal to 1 counts as started. Anything else stores 0, so a later call
            // to this script tries RPC_Init again.
            Game_SetSelfReal(s, g_var_Discord_initialized, Game_Equal(&answer.v, &one.v) ? 1 : 0);
        }
        // Read back so that one test serves both a start made just now and one from an earlier
        // call.
        Game_GetSelf(s, g_var_Discord_initialized, started);
        if (!Game_True(&started.v)) {
            GameValue message("Discord RPC not initalized!");
            Game_CallDrop(s, o, g_fn_show_debug_message, {&message.v});
            initialised = false;
            return false;
        }
        return true;
    });
    Game_Return(result, initialised ? 1.0 : 0.0);
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmo_murmel_create)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmo_murmel_create, qsl_Script_pelmo_murmel_create);
}

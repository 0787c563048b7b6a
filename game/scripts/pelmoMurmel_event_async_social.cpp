// The script file pelmoMurmel_event_async_social: its script and its initialiser.
#include "game/presence.h"

namespace {
// The position of a name here is its SocialEvent value and also its slot in Handlers, so the three
// must keep the same order. pelmo_murmel_create makes exactly six slots; a seventh event needs one
// there and a higher bound in the search loop.
const char* const s_socialEvents[] = {"ready", "disconnected", "error", "join", "spectate", "join_request"};
enum SocialEvent { SOCIAL_READY, SOCIAL_DISCONNECTED, SOCIAL_ERROR, SOCIAL_JOIN, SOCIAL_SPECTATE, SOCIAL_JOIN_REQUEST };
} // namespace

// The library's answer (social event 70): updates the connection state, then calls the handler
// registered for that kind of answer with the map's values and the handler's user value.
GAME_FUNCTION(qsl_Script_pelmoMurmel_event_async_social)
{
    GAME_FRAME();
    GameValue map;
    Game_GetSelf(self, g_var_async_load, map);
    auto find = [&](const char* key, GameValue& out) {
        GameValue name(key);
        Game_Call(self, other, out, g_fn_ds_map_find_value, {&map.v, &name.v});
    };
    GameValue event;
    find("discord_event", event);
    // A map without this key belongs to some other social event and is left alone.
    if (Game_IsUndefined(&event.v))
        return;
    int kind = -1;
    // The search ends at the first match: "join" is found at k = 3, so kind becomes SOCIAL_JOIN
    // and Handlers[3] is called. An unknown name leaves -1 and changes nothing.
    for (int k = 0; k < 6 && kind < 0; k++) {
        GameValue text(s_socialEvents[k]);
        if (Game_Equal(&event.v, &text.v))
            kind = k;
    }
    if (kind < 0)
        return;

    GameValue handlers;
    Game_GetSelf(self, g_var_Handlers, handlers);
    int32_t slot = kind;
    // A slot is a pair of script and user value. pelmo_murmel_create fills every slot with a dummy
    // script, so there is something to call before a handler is registered.
    GameValue handler(RValue_IndexArray(&handlers.v, slot));
    GameValue script(RValue_IndexArray(&handler.v, 0));
    GameValue user(RValue_IndexArray(&handler.v, 1));
    GameValue dropped;
    switch (kind) {
    case SOCIAL_READY:
        // From here on pelmoMurmel_event_end_step may publish; a presence marked dirty earlier has
        // been waiting for this flag.
        Game_SetSelfReal(self, g_var_Is_ready, 1);
        Game_Call(self, other, dropped, g_fn_script_execute, {&script.v, &user.v});
        break;
    case SOCIAL_DISCONNECTED:
    case SOCIAL_ERROR: {
        GameValue code, message;
        find("error_code", code);
        find("msg", message);
        // Clearing Is_ready holds back publishing while Is_dirty keeps its value, so a pending
        // change goes out after the next "ready". The flag and both error values are stored before
        // the call, so the handler already sees the new state.
        Game_SetSelfReal(self, g_var_Is_ready, 0);
        Game_SetSelf(self, g_var_Last_error_code, &code.v);
        Game_SetSelf(self, g_var_Last_error_msg, &message.v);
        Game_Call(self, other, dropped, g_fn_script_execute, {&script.v, &code.v, &message.v, &user.v});
        break;
    }
    case SOCIAL_JOIN:
    case SOCIAL_SPECTATE: {
        GameValue secret;
        find("secret", secret);
        Game_Call(self, other, dropped, g_fn_script_execute, {&script.v, &secret.v, &user.v});
        break;
    }
    case SOCIAL_JOIN_REQUEST: {
        GameValue user_id, name, avatar, count, entry;
        find("user_id", user_id);
        find("user_name", name);
        find("avatar", avatar);
        Game_GetSelf(self, g_var_Num_avatars, count);
        // The old count is the index of the new entry: with Num_avatars at 2, the avatar goes to
        // Avatars[2] and the count becomes 3. The count is raised before the handler runs.
        int32_t index = RValue_ToInt32(&count.v);
        GameValue next(&count.v);
        GameValue one(1.0);
        RValue_AddAssign(&next.v, &one.v);
        Game_SetSelf(self, g_var_Num_avatars, &next.v);
        Game_NewArray(self, other, entry, {&avatar.v});
        Game_SetSelfAt(self, g_var_Avatars, index, &entry.v);
        Game_Call(self, other, dropped, g_fn_script_execute, {&script.v, &user_id.v, &name.v, &avatar.v, &user.v});
        break;
    }
    }
}

// Binds the script to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_pelmoMurmel_event_async_social)
{
    GAME_FRAME();
    Game_BindScript(g_var_pelmoMurmel_event_async_social, qsl_Script_pelmoMurmel_event_async_social);
}

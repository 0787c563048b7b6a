// The object obj_tandrel: the live-coding hook. It hands start-up, every step and every HTTP result to
// the live-coding extension through the three names the extension binds on the instance.
#include "game/game_code.h"

namespace {
// Calls the method value the instance holds under `name`; a value that is not a method raises the
// runtime's fatal error.
void CallBound(CInstance* self, CInstance* other, const VariableNameEntry& name, std::initializer_list<const RValue*> arguments)
{
    GameValue method, dropped;
    Game_GetSelf(self, name, method);
    RValue* pointers[4];
    int argc = 0;
    for (const RValue* argument : arguments)
        pointers[argc++] = const_cast<RValue*>(argument);
    CallMethodValue(self, other, *dropped.Out(), argc, &method.v, pointers);
}
} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_tandrel_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Starts the extension against the live-coding server on this machine.
GAME_FUNCTION(qsl_Object_obj_tandrel_Create_0)
{
    GAME_FRAME();
    GameValue one(1.0), url("http://localhost:5100"), empty("");
    CallBound(self, other, g_var_live_init, {&one.v, &url.v, &empty.v});
}

GAME_FUNCTION(qsl_Object_obj_tandrel_Step_0)
{
    GAME_FRAME();
    CallBound(self, other, g_var_live_update, {});
}

// The HTTP result reaches the extension through async_load.
GAME_FUNCTION(qsl_Object_obj_tandrel_Other_62)
{
    GAME_FRAME();
    CallBound(self, other, g_var_live_async_http, {});
}

// The instance draws nothing, not even its sprite.
GAME_FUNCTION(qsl_Object_obj_tandrel_Draw_0)
{
    GAME_FRAME();
}

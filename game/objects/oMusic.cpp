// The object oMusic: the sound-effect and music audio groups and the song state.
#include "game/game_code.h"

namespace {
constexpr double AUDIO_GROUP_EFFECTS = 1, AUDIO_GROUP_MUSIC = 2;

bool GroupLoaded(CInstance* self, CInstance* other, double group)
{
    GameValue id(group), loaded;
    Game_Call(self, other, loaded, g_fn_audio_group_is_loaded, {&id.v});
    return Game_True(&loaded.v);
}
} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_oMusic_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Loads the music group, then the sound-effect group, unless loaded already.
GAME_FUNCTION(qsl_Object_oMusic_Create_0)
{
    GAME_FRAME();
    for (double group : {AUDIO_GROUP_MUSIC, AUDIO_GROUP_EFFECTS}) {
        if (!GroupLoaded(self, other, group)) {
            GameValue id(group);
            Game_CallDrop(self, other, g_fn_audio_group_load, {&id.v});
        }
    }
    Game_SetSelfReal(self, g_var_sfx_loaded, 0);
    Game_SetSelfReal(self, g_var_music_loaded, 0);
    Game_SetSelfReal(self, g_var_song_playing, 0);
}

// The music object draws nothing.
GAME_FUNCTION(qsl_Object_oMusic_Draw_0)
{
    GAME_FRAME();
}

// Room End: nothing to do.
GAME_FUNCTION(qsl_Object_oMusic_Other_5)
{
    GAME_FRAME();
}

// Every asynchronous save/load result, an audio-group load among them: marks the loaded groups and
// applies the two volume options to the groups at once.
GAME_FUNCTION(qsl_Object_oMusic_Other_72)
{
    GAME_FRAME();
    if (GroupLoaded(self, other, AUDIO_GROUP_EFFECTS))
        Game_SetSelfReal(self, g_var_sfx_loaded, 1);
    if (GroupLoaded(self, other, AUDIO_GROUP_MUSIC))
        Game_SetSelfReal(self, g_var_music_loaded, 1);
    GameValue effects(AUDIO_GROUP_EFFECTS), music(AUDIO_GROUP_MUSIC), sfxGain, musicGain, now(0.0);
    Game_GetGlobal(g_var_audio_volume, sfxGain);
    Game_GetGlobal(g_var_music_volume, musicGain);
    Game_CallDrop(self, other, g_fn_audio_group_set_gain, {&effects.v, &sfxGain.v, &now.v});
    Game_CallDrop(self, other, g_fn_audio_group_set_gain, {&music.v, &musicGain.v, &now.v});
}

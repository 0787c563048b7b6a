// The script file music_dialogue: starting and stopping songs through the music object.
#include "game/game_code.h"

namespace {
constexpr double SONG_PRIORITY = 3;
} // namespace

// Every music object first silences everything when a song is already marked as playing, then starts
// the song at priority 3.
GAME_FUNCTION(qsl_Script_play_song)
{
    GAME_FRAME();
    const RValue* song = Game_Arg(argc, args, 0);
    const RValue* loop = Game_Arg(argc, args, 1);
    GameValue music(static_cast<double>(OBJECT_oMusic));
    Game_With(self, other, &music.v, [&](CInstance* s, CInstance* o) {
        GameValue playing, one(1.0), priority(SONG_PRIORITY);
        Game_GetSelf(s, g_var_song_playing, playing);
        if (Game_Equal(&playing.v, &one.v)) {
            Game_SetSelfReal(s, g_var_song_playing, 0);
            Game_CallDrop(s, o, g_fn_audio_stop_all);
        }
        Game_CallDrop(s, o, g_fn_audio_play_sound, {song, &priority.v, loop});
        Game_SetSelfReal(s, g_var_song_playing, 1);
        return true;
    });
}

// Stops the song while a music object marks one as playing; the mark stays.
GAME_FUNCTION(qsl_Script_stop_song)
{
    GAME_FRAME();
    const RValue* song = Game_Arg(argc, args, 0);
    GameValue music(static_cast<double>(OBJECT_oMusic));
    Game_With(self, other, &music.v, [&](CInstance* s, CInstance* o) {
        GameValue playing, one(1.0);
        Game_GetSelf(s, g_var_song_playing, playing);
        if (Game_Equal(&playing.v, &one.v))
            Game_CallDrop(s, o, g_fn_audio_stop_sound, {song});
        return true;
    });
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_music_dialogue)
{
    GAME_FRAME();
    Game_BindScript(g_var_play_song, qsl_Script_play_song);
    Game_BindScript(g_var_stop_song, qsl_Script_stop_song);
}

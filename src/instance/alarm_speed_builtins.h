// The alarm builtins of the calling instance and the game-speed builtins of the main frame timer, and
// their rows.
#pragma once

struct RValue;
class CInstance;

void F_AlarmSet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AlarmGet(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameSetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GameGetSpeed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// alarm_set and alarm_get: the miscellaneous family's rows after the GIF rows.
void AlarmBuiltins_Register();
// game_set_speed and game_get_speed: the family's rows after the date rows, before extension_get_string.
void GameSpeedBuiltins_Register();

// The save file's key table and the routines the save scripts share: writing the keys into the open
// ini, checking a save text before any of it reaches the run, the companion file and the atomic pair.
#pragma once
#include "game/game_code.h"

// The fixed save file of the main game and the scripts' key sets.
constexpr const char* SAVE_MAIN_FILE = "qor_save.sav";
constexpr int32_t SAVE_KEY_COUNT = 62;

enum SaveKeySet {
    SAVE_KEYS_MAIN,    // scr_savegame and scr_loadgame: rows 1-28, 31-62, "Manual_Key"
    SAVE_KEYS_BY_NAME, // SaveCreate and SaveLoad: rows 1-28, 31-61, "DMG_POP_TOGGLE"
    SAVE_KEYS_REWIND,  // scr_rewind_game: rows 1-62, "Manual_Key"
};

// The values a save text holds for the rows of a set, checked, before they are applied.
struct SaveStaged {
    bool present[SAVE_KEY_COUNT];
    double value[SAVE_KEY_COUNT];
};

// Writes the set's keys in table order into the open ini file, from the run's variables.
void Save_WriteKeys(CInstance* self, CInstance* other, SaveKeySet set);
// The save text of the set written over `base` (an ini text, "" for a fresh file).
void Save_BuildText(CInstance* self, CInstance* other, const char* base, SaveKeySet set, GameValue& text);
// Reads the set's keys from a save text. False when any present value is not a finite decimal number
// or when none of the keys is there: such a text must not reach the run.
bool Save_ParseText(CInstance* self, CInstance* other, const char* text, SaveKeySet set, SaveStaged* staged);
// Sets every present value, in the set's reading order.
void Save_Apply(const SaveStaged& staged, SaveKeySet set);

// The whole file in a new buffer (-1 when it cannot be read) and its text.
int32_t Save_LoadBuffer(CInstance* self, CInstance* other, const char* name, GameValue& text);
void Save_DeleteBuffer(CInstance* self, CInstance* other, int32_t buffer);
// The companion's name: the save file's name with the extension ".qor".
void Save_CompanionName(CInstance* self, CInstance* other, const RValue* saveName, GameValue& out);
// True when the save file's companion is 34 readable bytes that unscramble to the digest of the
// buffer's bytes and a mark other than INVALID. No side effects.
bool Save_CompanionFits(CInstance* self, CInstance* other, int32_t saveBuffer, const char* companionName);
// Writes the companion of the buffer's bytes to `target`, VALID or INVALID; false when not written.
bool Save_WriteCompanion(CInstance* self, CInstance* other, int32_t saveBuffer, bool valid, const RValue* target);
// Writes the save text and its VALID companion as a pair: the companion under a temporary name, then
// the save through the atomic writer, then the companion renamed in. False when either is not in
// place; the old pair is then as it was.
bool Save_WritePair(CInstance* self, CInstance* other, const char* saveName, const RValue* text);
// A companion left under the temporary name by an interrupted save: renamed in when it fits the save
// file, else deleted.
void Save_SettleLeftover(CInstance* self, CInstance* other, const char* saveName);
// The console line of a failed save.
void Save_ReportFailure(CInstance* self, CInstance* other);

GAME_FUNCTION(qsl_Script_SaveHashCreate);
GAME_FUNCTION(qsl_Script_SaveHashVerify);
GAME_FUNCTION(qsl_Script_scr_savegame);
GAME_FUNCTION(qsl_Script_check_achievement);

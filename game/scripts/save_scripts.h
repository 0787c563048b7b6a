// The save file's key table and the routines the save scripts share: writing and reading the keys,
// telling a file that cannot be read from a save, keeping such a file, the companion and the atomic pair.
#pragma once
#include <string>

#include "game/game_code.h"

// The fixed save file of the main game and the scripts' key sets.
constexpr const char* SAVE_MAIN_FILE = "qor_save.sav";
constexpr int32_t SAVE_KEY_COUNT = 62;

enum SaveKeySet {
    SAVE_KEYS_MAIN,    // scr_savegame and scr_loadgame: rows 1-28, 31-62, "Manual_Key"
    SAVE_KEYS_BY_NAME, // SaveCreate and SaveLoad: rows 1-28, 31-61, "DMG_POP_TOGGLE"
    SAVE_KEYS_REWIND,  // scr_rewind_game: rows 1-62, "Manual_Key"
};

// What stands under a save-area name that the save scripts read or would replace.
enum SaveFileState {
    SAVE_FILE_ABSENT,     // nothing
    SAVE_FILE_READ,       // read whole, and a save (or a companion) as far as its shape goes
    SAVE_FILE_FOLDER,     // a folder in the file's place
    SAVE_FILE_UNREADABLE, // a file the game cannot read
    SAVE_FILE_TOO_LARGE,  // larger than any file the save scripts write
    SAVE_FILE_NOT_PARSED, // read, but no save: no key of the save file in it, or a zero byte; for a
                          // companion, any size but its own
};
// The largest save file the game takes for one: its own saves are a few kilobytes.
constexpr double SAVE_SIZE_MAX = 65536;
// How many copies of unread files ("<name>.unread-1" ...) the save scripts keep beside each other.
constexpr int UNREAD_COPIES_MAX = 1000;

// Writes the set's keys in table order into the open ini file, from the run's variables.
void Save_WriteKeys(CInstance* self, CInstance* other, SaveKeySet set);
// The save text of the set written over `base` (an ini text, "" for a fresh file).
void Save_BuildText(CInstance* self, CInstance* other, const char* base, SaveKeySet set, GameValue& text);
// Reads the set's keys from a save text in reading order, each with its variable's value as the default
// (a missing key keeps the variable; a value that is not a number loads as 0).
void Save_ReadKeys(CInstance* self, CInstance* other, const char* text, SaveKeySet set);

// What stands under the name; when it was read as a save (or, with `companion`, as a companion) its
// bytes in a new buffer (else -1) and their text.
SaveFileState Save_ReadFile(CInstance* self, CInstance* other, const RValue* name, bool companion, int32_t* buffer,
                            GameValue& text);
// The console's words for a state other than read or absent.
const char* Save_StateCause(SaveFileState state, bool companion);
// Before `name` is replaced: a file there that cannot be read or parsed at all is moved aside under the
// first free "<name>.unread-N", and the console says so. False, with the console saying why, when it
// could not be moved: then nothing may be written in its place, and `cause` (when given) says why.
bool Save_KeepUnread(CInstance* self, CInstance* other, const RValue* name, bool companion, std::string* cause);
// The cause of a save that has nowhere to go: HOME is empty or names no folder.
constexpr const char* SAVE_NO_AREA_CAUSE =
    "there is no save area, so your progress will not be kept (HOME must name your home folder)";
// True when the game has no save area: its project has a name, yet `game_save_id` is "/", the folder
// form of no save prefix, which only a refused HOME leaves it.
bool Save_AreaMissing(CInstance* self);
// Tells console and player, at the start, that nothing was loaded and nothing will be saved.
void Save_TellNoArea(CInstance* self, CInstance* other);
// A line for the console and its words for the player: in the message log, or in a message box where
// no log stands yet.
void Save_Tell(CInstance* self, CInstance* other, const std::string& console, const std::string& player);
// Tells console and player that the named save was not loaded, and why.
void Save_TellNotLoaded(CInstance* self, CInstance* other, const char* name, SaveFileState state);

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
// Writes the save text and its VALID companion as a pair: unread files under either name moved aside,
// a leftover under the temporary name cleared, the companion under the temporary name, then the save
// through the atomic writer, then the companion renamed in. False when either is not in place, with
// `cause` saying why; the old pair is then as it was.
bool Save_WritePair(CInstance* self, CInstance* other, const char* saveName, const RValue* text, std::string* cause);
// A companion left under the temporary name by an interrupted save: renamed in when it fits the save
// file, else deleted.
void Save_SettleLeftover(CInstance* self, CInstance* other, const char* saveName);
// Tells console and player that the save failed and why; the global `save_failure` then holds the
// cause for the notice of whoever asked for the save.
void Save_ReportFailure(CInstance* self, CInstance* other, const std::string& cause);
// The cause of the last failed save.
std::string Save_FailureCause();
// The message log's pending line: "" when there is none, or no log.
std::string Save_PendingLine(CInstance* self, CInstance* other);
// Posts the notice of whoever asked for a save (`saved` tells how it went), shown for `steps`. A line
// the save itself posted since the pending line was `before` is not hidden behind it: the notice
// follows it on the same line, or, after a failed save, takes its place.
void Save_PostNotice(CInstance* self, CInstance* other, const std::string& before, bool saved, const std::string& notice,
                     double steps);

GAME_FUNCTION(qsl_Script_SaveHashCreate);
GAME_FUNCTION(qsl_Script_SaveHashVerify);
GAME_FUNCTION(qsl_Script_scr_savegame);
GAME_FUNCTION(qsl_Script_check_achievement);

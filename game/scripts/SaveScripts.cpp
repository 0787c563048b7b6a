// The script file SaveScripts: the save file's key table, the companion file that tells whether the
// save is the one the game wrote, the by-name save scripts and the routines every save script shares.
#include <cmath>
#include <cstring>
#include <string>

#include "game/scripts/save_scripts.h"

namespace {

// Turns the game's progress into INI text and back, and pairs a save file with a 34-byte companion
// that holds a masked MD5 of its bytes. One key table drives writing, reading and recognising a
// save, with a SaveKeySet choosing rows and spellings. Loading runs from Save_ReadFile, which
// classifies the file and hands out a buffer, to Save_ReadKeys; Save_WritePair writes a finished
// text and its companion, and the by-name scripts work on a named file directly. What cannot be
// read is moved aside before its name is written again. The global SaveValid carries the companion
// verdict from one by-name script to the next.
enum SaveOwner { OWNER_GAME, OWNER_GLOBAL };

// One row of the table: the place of a value in the INI text and the game variable it mirrors. The
// variable entry is held by address and dereferenced at each use, so a row follows whatever the
// entry holds at that moment.
struct SaveKey {
    const char* section;
    const char* key;
    VariableNameEntry* variable;
    // Chooses between oGame's variable and a global. Writing and reading both branch on it, so a
    // wrong owner would save and load a different variable under the same key.
    SaveOwner owner;
};

// Rows 1 to 62, spellings as the game has always written them ("Upgardes", "Admant_Max" ...).
const SaveKey s_keys[SAVE_KEY_COUNT] = {
    {"Base Stats", "Plvl", &g_var_p_lvl, OWNER_GAME},
    {"Base Stats", "M_Dmg", &g_var_p_dmg, OWNER_GAME},
    {"Base Stats", "XP", &g_var_p_xp, OWNER_GAME},
    {"Base Stats", "MAX_XP", &g_var_p_max_xp, OWNER_GAME},
    {"Base Stats", "AP", &g_var_ap, OWNER_GAME},
    {"Base Stats", "SP", &g_var_sp, OWNER_GAME},
    {"VODI Stats", "Grounding", &g_var_grounding, OWNER_GAME},
    {"VODI Stats", "Grounding_Max", &g_var_grounding_max, OWNER_GAME},
    {"VODI Stats", "Grounding_RNK", &g_var_g_rank, OWNER_GAME},
    {"VODI Stats", "Adamant", &g_var_adamant, OWNER_GAME},
    {"VODI Stats", "Admant_Max", &g_var_adamant_max, OWNER_GAME},
    {"VODI Stats", "Adamant__RNK", &g_var_a_rank, OWNER_GAME},
    {"VODI Stats", "Therapeutic", &g_var_therapeutic, OWNER_GAME},
    {"VODI Stats", "Therapeutic_Max", &g_var_therapeutic_max, OWNER_GAME},
    {"VODI Stats", "Therapeutic_RNK", &g_var_t_rank, OWNER_GAME},
    {"VODI Stats", "Optimism", &g_var_optimistic, OWNER_GAME},
    {"VODI Stats", "Optimism_Max", &g_var_optimistic_max, OWNER_GAME},
    {"VODI Stats", "optimism_RNK", &g_var_o_rank, OWNER_GAME},
    {"VODI Stats", "Vure Rank", &g_var_vure_rank, OWNER_GAME},
    {"VODI Stats", "VURE TALK", &g_var_vure_talk, OWNER_GAME},
    {"Abilities", "Autofire", &g_var_autofire, OWNER_GAME},
    {"Abilities", "Turret_L", &g_var_turret_l, OWNER_GAME},
    {"Abilities", "Turret_R", &g_var_turret_r, OWNER_GAME},
    {"Abilities", "Support_Strike", &g_var_support_strike, OWNER_GAME},
    {"Abilities", "Conjured_Sword", &g_var_conjured_sword, OWNER_GAME},
    {"Abilities", "Grenade_Launcher", &g_var_grenade_launcher, OWNER_GAME},
    {"Abilities", "Laser_Beam", &g_var_laser_beam, OWNER_GAME},
    {"Abilities", "Blackhole_Launcher", &g_var_blackhole_launcher, OWNER_GAME},
    {"Ability Cooldowns", "Laser_Cooldown", &g_var_laser_c_m, OWNER_GAME},
    {"Ability Cooldowns", "BH_Cooldown", &g_var_blackhole_c_m, OWNER_GAME},
    {"Upgrades", "Auto_Fire_ROF", &g_var_auto_fire_rof, OWNER_GAME},
    {"Upgrades", "Improve_ROF", &g_var_improve_rof, OWNER_GAME},
    {"Upgrades", "Damage_Booster", &g_var_damage_booster, OWNER_GAME},
    {"Upgrades", "Cellphone", &g_var_cellphone, OWNER_GAME},
    {"Upgrades", "Training_Manual", &g_var_training_manual, OWNER_GAME},
    {"Upgrades", "Courage_Book", &g_var_courage_book, OWNER_GAME},
    {"Upgrades", "Healing_Book", &g_var_healing_book, OWNER_GAME},
    {"Upgrades", "Optimism_Book", &g_var_optimism_book, OWNER_GAME},
    {"Upgrades", "Vure_Notes", &g_var_vure_notes, OWNER_GAME},
    {"Upgrades", "Dizorezi_Navigator_Manual", &g_var_dizorezi_navigator_manual, OWNER_GAME},
    {"Upgrades", "Dizorezi_Navigator_pt1", &g_var_dizorezi_navigator_pt1, OWNER_GAME},
    {"Upgardes", "Dizorezi_Navigator_pt2", &g_var_dizorezi_navigator_pt2, OWNER_GAME},
    {"Upgrades", "Dizorezi_Navigator_pt3", &g_var_dizorezi_navigator_pt3, OWNER_GAME},
    {"Upgrades", "Dizorezi_Navigator_pt4", &g_var_dizorezi_navigator_pt4, OWNER_GAME},
    {"Options", "Music_Volume", &g_var_music_volume, OWNER_GLOBAL},
    {"Options", "SFX_Volume", &g_var_audio_volume, OWNER_GLOBAL},
    {"Options", "Manual_Key", &g_var_manual_key, OWNER_GLOBAL},
    {"Options", "Day_Month", &g_var_day_month, OWNER_GLOBAL},
    {"Options", "Auto_Saves", &g_var_auto_saves, OWNER_GLOBAL},
    {"Misc.", "Playtime", &g_var_game_playtime, OWNER_GAME},
    {"Misc.", "Knows_Vodi", &g_var_knows_vodi, OWNER_GAME},
    {"Misc.", "Dialogue", &g_var_dialogue_part, OWNER_GAME},
    {"Misc.", "Total_AP_Spent", &g_var_total_ap_spent, OWNER_GAME},
    {"Misc.", "Total_SP_Spent", &g_var_total_sp_spent, OWNER_GAME},
    {"Misc.", "M Shot Count", &g_var_manual_shot_count, OWNER_GAME},
    {"Misc.", "Enemies Defeated", &g_var_enemies_defeated, OWNER_GAME},
    {"Misc.", "F. Boost Count", &g_var_f_boost_count, OWNER_GAME},
    {"Misc.", "Current Run Number", &g_var_current_run_number, OWNER_GAME},
    {"Misc.", "Finished", &g_var_finish, OWNER_GAME},
    {"Misc.", "Ascended Level", &g_var_ascend_lvl, OWNER_GAME},
    {"Misc.", "Faux Real", &g_var_faux_real, OWNER_GAME},
    {"Misc.", "Demo", &g_var_demo, OWNER_GLOBAL},
};

// Row numbers count from 1, so row r is s_keys[r - 1]: row 47 is index 46, Manual_Key. A row
// inserted in the table shifts the numbers after it, and these constants and s_readingOrder must
// then be changed too.
constexpr int ROW_MANUAL_KEY = 47;
constexpr int ROW_COOLDOWNS_FIRST = 29, ROW_COOLDOWNS_LAST = 30, ROW_DEMO = 62;

// Rows in reading order: table order but for Upgrades (32 before 31) and Misc.
const int s_readingOrder[SAVE_KEY_COUNT] = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 32, 31, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42,
    43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 59, 60, 56, 57, 58, 61, 62,
};

// The cooldown rows 29 and 30 belong to the rewind set alone, and the Demo row 62 to every set but
// the by-name one. Of the 62 rows, rewind thus covers 62, main 60 and by-name 59.
bool RowInSet(int row, SaveKeySet set)
{
    if (set != SAVE_KEYS_REWIND && row >= ROW_COOLDOWNS_FIRST && row <= ROW_COOLDOWNS_LAST)
        return false;
    return !(set == SAVE_KEYS_BY_NAME && row == ROW_DEMO);
}

// By-name saves keep row 47 under a key of their own; section and variable stay the same. A text
// read with another set than it was written with misses that key, and Save_ReadKeys then keeps the
// current value.
const char* RowKey(int row, SaveKeySet set)
{
    if (row == ROW_MANUAL_KEY && set == SAVE_KEYS_BY_NAME)
        return "DMG_POP_TOGGLE";
    return s_keys[row - 1].key;
}

// The scramble of the companion: base key byte from the save file's size, then a key byte per position.
constexpr int64_t SCRAMBLE_ADDEND_1 = 1103515245;
constexpr int64_t SCRAMBLE_ADDEND_2 = 12345;
constexpr int SCRAMBLE_STEP_EVEN = 7;
constexpr int SCRAMBLE_STEP_ODD = 13;
constexpr uint8_t MARK_VALID = 0x56;
constexpr uint8_t MARK_INVALID = 0x49;
// 32 digest characters, a zero byte at position 32 and the mark at position 33.
constexpr int COMPANION_SIZE = 34;
constexpr double BUFFER_FIXED = 0, BUFFER_U8 = 1, BUFFER_TEXT = 13;

// Gives the mask for position i; being applied with XOR, the same byte masks and unmasks. Only the
// low byte of the sum counts: the two addends together contribute 166, so a save of 1000 bytes
// (low byte 232) has base 142. Position 0 then gets 142, position 1 gets 142 + 13 = 155, position
// 2 gets 142 + 14 = 156 and position 3 gets 142 + 39 = 181.
uint8_t KeyByte(int64_t saveSize, int i)
{
    int64_t base = (saveSize + SCRAMBLE_ADDEND_1 + SCRAMBLE_ADDEND_2) & 0xFF;
    return uint8_t((base + int64_t(i) * (i % 2 == 0 ? SCRAMBLE_STEP_EVEN : SCRAMBLE_STEP_ODD)) & 0xFF);
}

double BufferSize(CInstance* self, CInstance* other, int32_t buffer)
{
    GameValue id{double(buffer)}, size;
    Game_Call(self, other, size, g_fn_buffer_get_size, {&id.v});
    return RValue_ToReal(&size.v);
}

// Hashes from offset 0 over the whole buffer size, wherever the read position stands. A buffer
// must therefore be exactly as long as the file it stands for, since one spare byte would change
// the digest.
void BufferDigest(CInstance* self, CInstance* other, int32_t buffer, GameValue& digest)
{
    GameValue id{double(buffer)}, zero(0.0), size(BufferSize(self, other, buffer));
    Game_Call(self, other, digest, g_fn_buffer_md5, {&id.v, &zero.v, &size.v});
}

bool FileExists(CInstance* self, CInstance* other, const RValue* name)
{
    GameValue exists, one(1.0);
    Game_Call(self, other, exists, g_fn_file_exists, {name});
    return Game_Equal(&exists.v, &one.v);
}

// A save text holds at least one key of the save file and no zero byte (which would hide the rest of it).
bool SaveTextHasKeys(CInstance* self, CInstance* other, const GameValue* text, double size)
{
    const char* bytes = Game_Text(&text->v);
    // strlen stops at the first zero byte, so a 500-byte file with a zero at offset 200 measures
    // 200 and is refused.
    if (!bytes || double(std::strlen(bytes)) != size)
        return false;
    Game_CallDrop(self, other, g_fn_ini_open_from_string, {&text->v});
    bool found = false;
    for (int row = 1; row <= SAVE_KEY_COUNT && !found; row++) {
        // Both spellings of row 47 are tried, so a by-name file whose only known key is
        // DMG_POP_TOGGLE still counts. RowInSet is not asked, so a cooldown key is enough as well.
        for (SaveKeySet set : {SAVE_KEYS_MAIN, SAVE_KEYS_BY_NAME}) {
            GameValue section(s_keys[row - 1].section), key(RowKey(row, set)), exists;
            Game_Call(self, other, exists, g_fn_ini_key_exists, {&section.v, &key.v});
            found = found || Game_True(&exists.v);
        }
    }
    // GameMaker keeps one INI open at a time, so this one must be closed before a caller opens the
    // next. The text that ini_close returns is not needed here.
    Game_CallDrop(self, other, g_fn_ini_close);
    return found;
}

// For save.ini this gives save.qor.tmp, the name under which a new companion waits until its save
// file is in place.
void TemporaryCompanionName(CInstance* self, CInstance* other, const RValue* saveName, GameValue& out)
{
    GameValue companion;
    Save_CompanionName(self, other, saveName, companion);
    GameValue suffix(".tmp");
    RValue_Add(out.Out(), &companion.v, &suffix.v);
}

} // namespace

// Writes into whichever INI is open and leaves opening and closing to the caller. That lets
// Save_BuildText collect the keys in memory while qsl_Script_SaveCreate sends them to a file.
void Save_WriteKeys(CInstance* self, CInstance* other, SaveKeySet set)
{
    for (int row = 1; row <= SAVE_KEY_COUNT; row++) {
        if (!RowInSet(row, set))
            continue;
        const SaveKey& key = s_keys[row - 1];
        GameValue value, real, section(key.section), name(RowKey(row, set));
        if (key.owner == OWNER_GAME)
            Game_GetObject(OBJECT_oGame, *key.variable, value);
        else
            Game_GetGlobal(*key.variable, value);
        real.SetReal(RValue_ToReal(&value.v));
        Game_CallDrop(self, other, g_fn_ini_write_real, {&section.v, &name.v, &real.v});
    }
}

// Starting from base keeps the keys in it that the set does not cover, while the rows of the set
// are overwritten; a null base starts from an empty text. The result comes from ini_close, which
// returns the contents of an INI opened from a string.
void Save_BuildText(CInstance* self, CInstance* other, const char* base, SaveKeySet set, GameValue& text)
{
    GameValue source(base ? base : "");
    Game_CallDrop(self, other, g_fn_ini_open_from_string, {&source.v});
    Save_WriteKeys(self, other, set);
    Game_Call(self, other, text, g_fn_ini_close);
}

void Save_ReadKeys(CInstance* self, CInstance* other, const char* text, SaveKeySet set)
{
    GameValue source(text ? text : "");
    Game_CallDrop(self, other, g_fn_ini_open_from_string, {&source.v});
    // A row number absent from s_readingOrder would still be written by Save_WriteKeys but never
    // loaded, so a new row needs an entry there too.
    for (int row : s_readingOrder) {
        if (!RowInSet(row, set))
            continue;
        const SaveKey& key = s_keys[row - 1];
        GameValue current, read, section(key.section), name(RowKey(row, set));
        if (key.owner == OWNER_GAME)
            Game_GetObject(OBJECT_oGame, *key.variable, current);
        else
            Game_GetGlobal(*key.variable, current);
        // The current value is the fallback, so a key absent from the text leaves its number as it
        // was: with ascend_lvl at 3 and no "Ascended Level" key, 3 is read and stored again.
        GameValue fallback(RValue_ToReal(&current.v));
        Game_Call(self, other, read, g_fn_ini_read_real, {&section.v, &name.v, &fallback.v});
        // "nan" and "inf" read as numbers but are none: like any other text that is not one, they load as 0.
        if (!std::isfinite(RValue_ToReal(&read.v)))
            read.SetReal(0);
        if (key.owner == OWNER_GAME)
            Game_SetObject(OBJECT_oGame, *key.variable, &read.v);
        else
            Game_SetGlobal(*key.variable, &read.v);
    }
    Game_CallDrop(self, other, g_fn_ini_close);
}

// Returns the id of a buffer that the caller must release with Save_DeleteBuffer, or -1 when the
// load fails. Text ends up as an empty string, not as an unset value, both on failure and for an
// empty file, so callers can take its characters either way.
int32_t Save_LoadBuffer(CInstance* self, CInstance* other, const char* name, GameValue& text)
{
    GameValue file(name), buffer;
    Game_Call(self, other, buffer, g_fn_buffer_load, {&file.v});
    int32_t id = RValue_ToInt32(&buffer.v);
    if (id < 0) {
        text.SetText("");
        return -1;
    }
    // An empty file has nothing to read: reading past a buffer's end is an error.
    GameValue type(BUFFER_TEXT);
    if (BufferSize(self, other, id) > 0)
        Game_Call(self, other, text, g_fn_buffer_read, {&buffer.v, &type.v});
    if (!Game_Text(&text.v))
        text.SetText("");
    return id;
}

// Ignores a negative id, so callers can hand on the -1 of a failed or skipped load without testing
// it first.
void Save_DeleteBuffer(CInstance* self, CInstance* other, int32_t buffer)
{
    if (buffer < 0)
        return;
    GameValue id{double(buffer)};
    Game_CallDrop(self, other, g_fn_buffer_delete, {&id.v});
}

// For save.ini the companion is save.qor. Two save names in one folder that differ only in their
// extension therefore map to the same companion.
void Save_CompanionName(CInstance* self, CInstance* other, const RValue* saveName, GameValue& out)
{
    GameValue extension(".qor");
    Game_Call(self, other, out, g_fn_filename_change_ext, {saveName, &extension.v});
}

// Sorts what stands under the name into one SaveFileState. Only SAVE_FILE_READ hands out a buffer,
// which the caller must then delete; in the other states *buffer is -1 and text is empty. A null
// name text counts as absent.
SaveFileState Save_ReadFile(CInstance* self, CInstance* other, const RValue* name, bool companion, int32_t* buffer,
                            GameValue& text)
{
    *buffer = -1;
    text.SetText("");
    GameValue isFolder;
    // The folder test comes before the file test, so a folder gets its own state whatever
    // file_exists answers for it.
    Game_Call(self, other, isFolder, g_fn_directory_exists, {name});
    if (Game_True(&isFolder.v))
        return SAVE_FILE_FOLDER;
    const char* fileName = Game_Text(name);
    if (!fileName || !FileExists(self, other, name))
        return SAVE_FILE_ABSENT;
    int32_t id = Save_LoadBuffer(self, other, fileName, text);
    if (id < 0)
        return SAVE_FILE_UNREADABLE;
    double size = BufferSize(self, other, id);
    SaveFileState state = SAVE_FILE_READ;
    // Size is judged first, so an oversized text is never parsed. A companion only has to be 34
    // bytes long here, its content being the business of Save_CompanionFits. A save of 0 bytes
    // counts as read and is not set aside, while a longer one must hold a known key.
    if (size > SAVE_SIZE_MAX)
        state = SAVE_FILE_TOO_LARGE;
    else if (companion ? size != COMPANION_SIZE : size > 0 && !SaveTextHasKeys(self, other, &text, size))
        state = SAVE_FILE_NOT_PARSED;
    if (state != SAVE_FILE_READ) {
        Save_DeleteBuffer(self, other, id);
        text.SetText("");
        return state;
    }
    *buffer = id;
    return state;
}

// Gives the part of a sentence that follows the file name, as in "save.ini is a folder, not a
// file", so a new text must begin with a verb and carry no full stop. The companion flag changes
// the wording of SAVE_FILE_NOT_PARSED only.
const char* Save_StateCause(SaveFileState state, bool companion)
{
    switch (state) {
    case SAVE_FILE_FOLDER:
        return "is a folder, not a file";
    case SAVE_FILE_UNREADABLE:
        // The game has no way to learn a file's size without reading it, and the read refuses both alike.
        return "cannot be read (it is larger than the game can read, or the game may not have permission)";
    case SAVE_FILE_TOO_LARGE:
        return "is larger than any file the game writes";
    case SAVE_FILE_NOT_PARSED:
        return companion ? "is not a checksum file" : "holds no progress the game can read";
    default:
        return "is in order";
    }
}

// Words for the player: in the message log, or in a message box where no log stands yet.
static void TellPlayer(CInstance* self, CInstance* other, const std::string& player)
{
    GameValue shown(player.c_str());
    if (Game_InstanceExists(self, other, OBJECT_Console))
        Game_PostLog(&shown.v);
    else
        Game_CallDrop(self, other, g_fn_show_message_async, {&shown.v});
}

// Takes two wordings of one event: the first goes to the debug output, the second to the player.
void Save_Tell(CInstance* self, CInstance* other, const std::string& console, const std::string& player)
{
    GameValue line(console.c_str());
    Game_CallDrop(self, other, g_fn_show_debug_message, {&line.v});
    TellPlayer(self, other, player);
}

// True only when game_save_id is exactly "/" and the project name is not empty. A path such as
// "/home/player/game/", a missing text or a nameless project gives false.
bool Save_AreaMissing(CInstance* self)
{
    GameValue area, project;
    Game_GetSelf(self, g_var_game_save_id, area);
    Game_GetSelf(self, g_var_game_project_name, project);
    const char* folder = Game_Text(&area.v);
    const char* name = Game_Text(&project.v);
    return folder && std::strcmp(folder, "/") == 0 && name && *name;
}

void Save_TellNoArea(CInstance* self, CInstance* other)
{
    Save_Tell(self, other,
              std::string("NO SAVE AREA: ") + SAVE_MAIN_FILE +
                  " not loaded, and no progress will be kept (HOME must name the home folder)",
              "There is no save area: no save was loaded, and your progress will not be kept. Start the game "
              "with HOME naming your home folder to keep it.");
}

// Moves what stands under `name` to the first free "<name>.unread-N" and says so; false, with `cause`
// set, when it could not be moved.
static bool MoveAside(CInstance* self, CInstance* other, const RValue* name, const char* why, std::string* cause)
{
    const char* fileName = Game_Text(name);
    // A number taken by a file or a folder is skipped, so copies kept earlier stay: with
    // save.ini.unread-1 present the next one becomes save.ini.unread-2.
    for (int n = 1; n <= UNREAD_COPIES_MAX; n++) {
        std::string candidate = std::string(fileName) + ".unread-" + std::to_string(n);
        GameValue kept(candidate.c_str()), isFile, isFolder;
        Game_Call(self, other, isFile, g_fn_file_exists, {&kept.v});
        Game_Call(self, other, isFolder, g_fn_directory_exists, {&kept.v});
        if (Game_True(&isFile.v) || Game_True(&isFolder.v))
            continue;
        GameValue renamed, one(1.0);
        Game_Call(self, other, renamed, g_fn_file_rename, {name, &kept.v});
        if (Game_Equal(&renamed.v, &one.v)) {
            Save_Tell(self, other,
                      std::string("SAVE KEPT: ") + fileName + " " + why + "; it is kept unchanged as " + candidate,
                      std::string("Found ") + fileName + ", which " + why + ": set it aside as " + candidate + ".");
            return true;
        }
        // Only one rename is tried. When it fails on a free name, the loop ends in the same
        // failure message as when all the numbers are taken.
        break;
    }
    GameValue message((std::string("SAVE NOT WRITTEN: ") + fileName + " " + why +
                       " and could not be moved aside, so it is left as it is").c_str());
    Game_CallDrop(self, other, g_fn_show_debug_message, {&message.v});
    // The cause may be null: the by-name scripts pass nullptr and leave it to the debug message
    // above.
    if (cause)
        *cause = std::string(fileName) + " " + why + " and could not be moved aside";
    return false;
}

// Asks whether a name may be written. True means that nothing is there, that what is there can be
// read, or that it has just been moved aside; on false the caller must not write. Only the state
// matters here, so the buffer is released at once.
bool Save_KeepUnread(CInstance* self, CInstance* other, const RValue* name, bool companion, std::string* cause)
{
    int32_t buffer = -1;
    GameValue text;
    SaveFileState state = Save_ReadFile(self, other, name, companion, &buffer, text);
    Save_DeleteBuffer(self, other, buffer);
    if (state == SAVE_FILE_ABSENT || state == SAVE_FILE_READ)
        return true;
    return MoveAside(self, other, name, Save_StateCause(state, companion), cause);
}

// The temporary companion's name is the writer's alone: whatever an earlier run left there, a file
// is deleted and a folder (which no builtin removes) is moved aside.
static bool ClearTemporary(CInstance* self, CInstance* other, const RValue* temporary, std::string* cause)
{
    GameValue isFolder;
    Game_Call(self, other, isFolder, g_fn_directory_exists, {temporary});
    if (Game_True(&isFolder.v))
        return MoveAside(self, other, temporary, Save_StateCause(SAVE_FILE_FOLDER, true), cause);
    if (FileExists(self, other, temporary))
        Game_CallDrop(self, other, g_fn_file_delete, {temporary});
    // The result of file_delete is dropped, so a second look at the disk decides; it also covers
    // the case where nothing was there. Unlike MoveAside, this function writes to cause without a
    // null test, so it needs a real string.
    if (!FileExists(self, other, temporary))
        return true;
    *cause = std::string("the leftover ") + Game_Text(temporary) + " could not be removed";
    return false;
}

// Unmasks the stored bytes with the key made from the save's present size and compares them with a
// fresh digest of the save buffer. A missing companion, a failed load or a size other than 34
// gives false. The companion's own buffer is released here, the save buffer stays with the caller.
bool Save_CompanionFits(CInstance* self, CInstance* other, int32_t saveBuffer, const char* companionName)
{
    GameValue name(companionName), companion;
    if (!FileExists(self, other, &name.v))
        return false;
    Game_Call(self, other, companion, g_fn_buffer_load, {&name.v});
    int32_t id = RValue_ToInt32(&companion.v);
    if (id < 0)
        return false;
    bool fits = false;
    if (BufferSize(self, other, id) == COMPANION_SIZE) {
        int64_t saveSize = int64_t(BufferSize(self, other, saveBuffer));
        char stored[COMPANION_SIZE];
        GameValue type(BUFFER_U8);
        for (int i = 0; i < COMPANION_SIZE; i++) {
            GameValue at{double(i)}, byte;
            Game_Call(self, other, byte, g_fn_buffer_peek, {&companion.v, &at.v, &type.v});
            // XOR with the same key byte restores the plain one: with key 142 a "5" (53) is stored
            // as 187, and 187 ^ 142 is 53 again.
            stored[i] = char(uint8_t(RValue_ToInt32(&byte.v)) ^ KeyByte(saveSize, i));
        }
        GameValue digest;
        BufferDigest(self, other, saveBuffer, digest);
        const char* fresh = Game_Text(&digest.v);
        // The zero at position 32 is tested first because it ends the string that strcmp reads;
        // without it the comparison could run past the array. A companion marked INVALID is
        // refused even when its digest matches.
        fits = stored[32] == 0 && uint8_t(stored[33]) != MARK_INVALID && fresh && std::strcmp(stored, fresh) == 0;
    }
    Save_DeleteBuffer(self, other, id);
    return fits;
}

// Builds the 34 bytes in a buffer of its own and saves them under target, leaving the save buffer
// to its owner. It returns false when there is no 32-character digest, before anything is written,
// or when the file cannot be saved.
bool Save_WriteCompanion(CInstance* self, CInstance* other, int32_t saveBuffer, bool valid, const RValue* target)
{
    GameValue digest;
    BufferDigest(self, other, saveBuffer, digest);
    const char* text = Game_Text(&digest.v);
    if (!text || std::strlen(text) != 32)
        return false;
    int64_t saveSize = int64_t(BufferSize(self, other, saveBuffer));
    GameValue size{double(COMPANION_SIZE)}, kind(BUFFER_FIXED), alignment(1.0), buffer;
    Game_Call(self, other, buffer, g_fn_buffer_create, {&size.v, &kind.v, &alignment.v});
    GameValue type(BUFFER_U8);
    for (int i = 0; i < COMPANION_SIZE; i++) {
        // An INVALID companion carries the real digest as well, so the mark alone is what makes
        // Save_CompanionFits turn it down.
        uint8_t plain = i < 32 ? uint8_t(text[i]) : i == 32 ? 0 : valid ? MARK_VALID : MARK_INVALID;
        GameValue at{double(i)}, byte(double(plain ^ KeyByte(saveSize, i)));
        Game_CallDrop(self, other, g_fn_buffer_poke, {&buffer.v, &at.v, &type.v, &byte.v});
    }
    GameValue saved, zero(0.0);
    Game_Call(self, other, saved, g_fn_buffer_save, {&buffer.v, target});
    Game_CallDrop(self, other, g_fn_buffer_delete, {&buffer.v});
    // Success is 0 for buffer_save but 1 for file_rename, so the two results must not be tested
    // alike.
    return Game_Equal(&saved.v, &zero.v);
}

// Replaces a save and its companion as a pair. The new companion is first written under its
// temporary name, then the save is written, and last the companion is renamed into place. A run
// that stops between the last two steps leaves a temporary that fits the new save, which
// Save_SettleLeftover can put in place later. Whenever the result is false *cause has been filled,
// so the pointer must not be null.
bool Save_WritePair(CInstance* self, CInstance* other, const char* saveName, const RValue* text, std::string* cause)
{
    const char* bytes = Game_Text(text);
    size_t length = bytes ? std::strlen(bytes) : 0;
    // An empty text is refused before any file is touched, so it cannot replace an existing save.
    if (length == 0) {
        *cause = "the progress made no save text";
        return false;
    }
    if (Save_AreaMissing(self)) {
        *cause = SAVE_NO_AREA_CAUSE;
        return false;
    }
    GameValue name(saveName), companion, temporary, zero(0.0), one(1.0);
    Save_CompanionName(self, other, &name.v, companion);
    TemporaryCompanionName(self, other, &name.v, temporary);
    // The checks run from left to right and stop at the first refusal, so a save that cannot be
    // moved aside leaves the companion and the temporary untouched. They must come before the
    // first write, because what they protect would otherwise be overwritten.
    if (!Save_KeepUnread(self, other, &name.v, false, cause) || !Save_KeepUnread(self, other, &companion.v, true, cause) ||
        !ClearTemporary(self, other, &temporary.v, cause))
        return false;

    // The buffer is exactly as long as the text, and a buffer_text write adds no closing zero. The
    // bytes hashed for the companion are thus the bytes that reach the save file.
    GameValue size{double(length)}, kind(BUFFER_FIXED), alignment(1.0), type(BUFFER_TEXT), save;
    Game_Call(self, other, save, g_fn_buffer_create, {&size.v, &kind.v, &alignment.v});
    Game_CallDrop(self, other, g_fn_buffer_write, {&save.v, &type.v, text});
    int32_t saveBuffer = RValue_ToInt32(&save.v);

    // The companion is made from the buffer in memory, so it can be written before the save
    // itself. If this fails, the old save and its companion have not been overwritten.
    bool written = Save_WriteCompanion(self, other, saveBuffer, true, &temporary.v);
    if (!written)
        *cause = std::string("its checksum file ") + Game_Text(&temporary.v) + " could not be written";
    if (written) {
        // The old save is kept in memory so a companion that cannot be put in place undoes the save.
        GameValue oldText;
        // old stays -1 when there was no save to keep, and the undo below then deletes the new
        // file instead of writing an old one back.
        int32_t old = FileExists(self, other, &name.v) ? Save_LoadBuffer(self, other, saveName, oldText) : -1;
        GameValue saved, renamed;
        Game_Call(self, other, saved, g_fn_buffer_save, {&save.v, &name.v});
        written = Game_Equal(&saved.v, &zero.v);
        if (!written)
            *cause = "the save file could not be written";
        if (written) {
            Game_Call(self, other, renamed, g_fn_file_rename, {&temporary.v, &companion.v});
            written = Game_Equal(&renamed.v, &one.v);
            if (!written) {
                *cause = std::string("its checksum file could not be put in place as ") + Game_Text(&companion.v);
                // Without this step the new save would stand beside the previous companion, whose
                // digest belongs to other bytes, and the next check would turn it down.
                if (old >= 0) {
                    GameValue id{double(old)};
                    Game_CallDrop(self, other, g_fn_buffer_save, {&id.v, &name.v});
                } else {
                    Game_CallDrop(self, other, g_fn_file_delete, {&name.v});
                }
            }
        }
        Save_DeleteBuffer(self, other, old);
        // After a successful rename the temporary name is gone, so there is something to delete
        // only after a failure.
        if (!written)
            Game_CallDrop(self, other, g_fn_file_delete, {&temporary.v});
    }
    Save_DeleteBuffer(self, other, saveBuffer);
    return written;
}

// Settles a write that stopped halfway. If the temporary companion fits the save on disk, that
// save was written and only the rename was left, so it is done now. Otherwise the temporary
// describes a save that never arrived complete; it is deleted, and the companion already in place
// stays.
void Save_SettleLeftover(CInstance* self, CInstance* other, const char* saveName)
{
    GameValue name(saveName), companion, temporary;
    TemporaryCompanionName(self, other, &name.v, temporary);
    if (!FileExists(self, other, &temporary.v))
        return;
    Save_CompanionName(self, other, &name.v, companion);
    bool fits = false;
    if (FileExists(self, other, &name.v)) {
        GameValue text;
        int32_t save = Save_LoadBuffer(self, other, saveName, text);
        // Save_CompanionFits is given the temporary name here, not the final one. The test of save
        // comes first, since a failed load leaves no buffer to hash.
        fits = save >= 0 && Save_CompanionFits(self, other, save, Game_Text(&temporary.v));
        Save_DeleteBuffer(self, other, save);
    }
    if (fits)
        Game_CallDrop(self, other, g_fn_file_rename, {&temporary.v, &companion.v});
    else
        Game_CallDrop(self, other, g_fn_file_delete, {&temporary.v});
}

// Keeps the cause in the global save_failure, where Save_FailureCause finds it later, and then
// tells the player. The cause is a phrase without a full stop, as the sentence around it is
// completed here.
void Save_ReportFailure(CInstance* self, CInstance* other, const std::string& cause)
{
    GameValue kept(cause.c_str());
    Game_SetGlobal(g_var_save_failure, &kept.v);
    Save_Tell(self, other, std::string("SAVE FAILED: ") + SAVE_MAIN_FILE + " not written: " + cause,
              "Save failed: " + cause + ".");
}

// Reads the line now in the Console's log, or gives an empty string without a Console.
// Save_PostNotice compares a reading taken before the save with one taken after it.
std::string Save_PendingLine(CInstance* self, CInstance* other)
{
    if (!Game_InstanceExists(self, other, OBJECT_Console))
        return "";
    GameValue line;
    Game_GetObject(OBJECT_Console, g_var_log, line);
    const char* text = Game_Text(&line.v);
    return text ? text : "";
}

// A line that is not empty and differs from before was posted in the meantime. After a successful
// save the notice is joined to it, so "Saved." and "Level up!" become "Saved. Level up!"; after a
// failed one the notice takes its place. In both cases steps is not used. With no new line the
// notice is posted by itself for that many steps.
void Save_PostNotice(CInstance* self, CInstance* other, const std::string& before, bool saved, const std::string& notice,
                     double steps)
{
    std::string now = Save_PendingLine(self, other);
    GameValue text;
    if (!now.empty() && now != before) {
        // The save's own line, taken up in the same step as this one, would be hidden behind it.
        text.SetText((saved ? now + " " + notice : notice).c_str());
        Game_SetObject(OBJECT_Console, g_var_log, &text.v);
        return;
    }
    text.SetText(notice.c_str());
    Game_PostLogFor(&text.v, steps);
}

std::string Save_FailureCause()
{
    GameValue cause;
    Game_GetGlobal(g_var_save_failure, cause);
    const char* text = Game_Text(&cause.v);
    return text ? text : "";
}

void Save_TellNotLoaded(CInstance* self, CInstance* other, const char* name, SaveFileState state)
{
    const char* why = Save_StateCause(state, false);
    Save_Tell(self, other,
              std::string("SAVE NOT LOADED: ") + name + " " + why +
                  "; the game starts from the beginning and keeps the file under another name before it saves",
              std::string("Your save was not loaded: ") + name + " " + why +
                  ". Play starts from the beginning; the file is set aside, untouched, at the next save.");
}

// Writes the named file's keys into it (other keys of the file stay) and, while the save is trusted,
// stamps its companion VALID.
GAME_FUNCTION(qsl_Script_SaveCreate)
{
    GAME_FRAME();
    const RValue* name = Game_Arg(argc, args, 0);
    // This must come before ini_open, so that a file that cannot be read is moved aside and not
    // rewritten. When it cannot be moved either, the script ends with nothing written.
    if (Game_Text(name) && !Save_KeepUnread(self, other, name, false, nullptr))
        return;
    Game_CallDrop(self, other, g_fn_ini_open, {name});
    Save_WriteKeys(self, other, SAVE_KEYS_BY_NAME);
    // An INI opened from a file reaches the disk when it is closed. The close must precede
    // SaveHashCreate, which loads the file again to hash it.
    Game_CallDrop(self, other, g_fn_ini_close);
    GameValue valid, one(1.0);
    Game_GetGlobal(g_var_SaveValid, valid);
    if (Game_Equal(&valid.v, &one.v))
        Game_CallScriptDrop(self, other, qsl_Script_SaveHashCreate, {name, &one.v});
}

// Reads every key of the named file; while the save is trusted its companion is checked and the
// verdict kept. A missing file changes nothing; one that cannot be read is named on the console.
GAME_FUNCTION(qsl_Script_SaveLoad)
{
    GAME_FRAME();
    const RValue* name = Game_Arg(argc, args, 0);
    const char* text = Game_Text(name);
    if (!text)
        return;
    GameValue content;
    int32_t buffer = -1;
    SaveFileState state = Save_ReadFile(self, other, name, false, &buffer, content);
    if (state == SAVE_FILE_ABSENT)
        return;
    if (state != SAVE_FILE_READ) {
        Save_TellNotLoaded(self, other, text, state);
        return;
    }
    // The values are taken over before the companion is checked, so a verdict of 0 changes
    // SaveValid but does not undo what was loaded.
    Save_ReadKeys(self, other, Game_Text(&content.v), SAVE_KEYS_BY_NAME);
    GameValue valid, one(1.0);
    Game_GetGlobal(g_var_SaveValid, valid);
    if (Game_Equal(&valid.v, &one.v)) {
        // The verdict starts at 0, so a save without a companion counts as not valid. Once
        // SaveValid is 0 this block is skipped, and a later load that fits does not raise it
        // again.
        GameValue companion, verdict(0.0);
        Save_CompanionName(self, other, name, companion);
        if (FileExists(self, other, &companion.v)) {
            GameValue id{double(buffer)};
            Game_CallScript(self, other, verdict, qsl_Script_SaveHashVerify, {&id.v, name});
        }
        Game_SetGlobal(g_var_SaveValid, &verdict.v);
    }
    Save_DeleteBuffer(self, other, buffer);
}

// Writes the companion of the named save file, VALID when the second argument is 1, else INVALID.
GAME_FUNCTION(qsl_Script_SaveHashCreate)
{
    GAME_FRAME();
    const RValue* name = Game_Arg(argc, args, 0);
    const char* text = Game_Text(name);
    if (!text)
        return;
    GameValue content, one(1.0), companion;
    // The file is read back from disk, so the digest describes the bytes as they were stored. If
    // that load fails, the existing companion is left alone.
    int32_t buffer = Save_LoadBuffer(self, other, text, content);
    if (buffer < 0)
        return;
    Save_CompanionName(self, other, name, companion);
    if (Save_KeepUnread(self, other, &companion.v, true, nullptr))
        Save_WriteCompanion(self, other, buffer, Game_Equal(Game_Arg(argc, args, 1), &one.v), &companion.v);
    Save_DeleteBuffer(self, other, buffer);
}

// Checks the companion of the named save file against the save bytes in the buffer: 1 when it fits,
// else 0, and the companion is then stamped INVALID for the current file.
GAME_FUNCTION(qsl_Script_SaveHashVerify)
{
    GAME_FRAME();
    // The buffer still belongs to the caller, which deletes it after the verdict.
    int32_t buffer = RValue_ToInt32(Game_Arg(argc, args, 0));
    const RValue* name = Game_Arg(argc, args, 1);
    GameValue companion;
    Save_CompanionName(self, other, name, companion);
    const char* companionText = Game_Text(&companion.v);
    if (companionText && Save_CompanionFits(self, other, buffer, companionText)) {
        Game_Return(result, 1.0);
        return;
    }
    GameValue zero(0.0);
    // The stamp is made from the file on disk with the mark INVALID. Its digest then matches the
    // file, yet later checks keep answering 0 because of the mark.
    Game_CallScriptDrop(self, other, qsl_Script_SaveHashCreate, {name, &zero.v});
    Game_Return(result, 0.0);
}

// Binds each script of the file to the global variable of its name.
GAME_FUNCTION(qsl_GlobalScript_SaveScripts)
{
    GAME_FRAME();
    // SaveValid starts at 1, which lets the first by-name load check its companion and by-name
    // saves stamp theirs. Of the scripts bound here only SaveLoad changes it afterwards.
    GameValue valid(1.0);
    Game_SetGlobal(g_var_SaveValid, &valid.v);
    Game_BindScript(g_var_SaveCreate, qsl_Script_SaveCreate);
    Game_BindScript(g_var_SaveLoad, qsl_Script_SaveLoad);
    Game_BindScript(g_var_SaveHashCreate, qsl_Script_SaveHashCreate);
    Game_BindScript(g_var_SaveHashVerify, qsl_Script_SaveHashVerify);
}

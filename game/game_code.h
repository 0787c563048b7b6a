// What every game function is written with: its frame, its arguments, values it owns, builtin calls
// through function-reference entries and variables through variable-name entries.
#pragma once
#include <initializer_list>

#include "game/function_refs.h"
#include "game/object_indices.h"
#include "game/variable_names.h"
#include "runner/compiled_code.h"

// The head of the game's stack-trace list, which the link record hands to the runtime.
extern StackTraceFrame* g_GameStackTraceHead;

// Every game function's form, and the frame it holds for its whole run under its own name.
#define GAME_FUNCTION(name)                                                                            \
    void name([[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, [[maybe_unused]] RValue& result, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue** args)
#define GAME_FRAME() ScriptFrameGuard gameFrame_(&g_GameStackTraceHead, __func__, self)

// A number as a value: it holds nothing, so it needs neither a root nor a release.
inline RValue Game_Number(double x)
{
    RValue v = {{0}, 0, VALUE_REAL};
    v.real = x;
    return v;
}

// A value a game function owns: undefined until set, released on every exit, and a root of the
// collector meanwhile (game code holds its values across calls that make objects).
struct GameValue {
    RValue v{};
    GCLocalRoot root{&v};

    GameValue() { Clear(); }
    explicit GameValue(double x) : v(Game_Number(x)) {}
    explicit GameValue(const char* text) { Clear(); RValue_InitString(&v, text); }
    explicit GameValue(const RValue* source) { RValue_InitCopy(&v, source); }
    ~GameValue() { RValue_Release(&v); }
    GameValue(const GameValue&) = delete;
    GameValue& operator=(const GameValue&) = delete;

    void Clear() { v.v64 = 0; v.flags = 0; v.kind = VALUE_UNDEFINED; }
    void Set(const RValue* source) { RValue_Assign(&v, source); }
    void SetReal(double x) { RValue_Release(&v); v.kind = VALUE_REAL; v.real = x; }
    void SetText(const char* text) { RValue_Release(&v); RValue_InitString(&v, text); }
    // An empty holder for an out-parameter.
    RValue* Out() { RValue_Release(&v); return &v; }
};

// The memory manager's blocks and bytes the held texts below keep: a store bounded by the texts the
// game has and the places that show them, which a measurement of growth sets apart.
struct GameHeldMemory {
    int64_t blocks, bytes;
};
GameHeldMemory Game_HeldTextMemory();
// The most blocks the held texts can keep with the places that hold texts so far: a store that goes
// past it keeps texts it no longer answers for.
int64_t Game_HeldTextBlockBound();

// The value of a text with static storage (a literal, or a table of literals), made at its first use
// and held by the text's address for the whole run, as compiled code holds its constants: using it
// again allocates nothing, and the pointer stays good however many texts come after it. The value is
// read, copied or compared, never set.
const RValue* Game_StaticText(const char* text);

// The texts one place of game code shows frame after frame, each held with the values it was made
// from (numbers, booleans, strings or undefined; at most four): a text is made again only for values
// it was not made from among the last sixteen, so a screen that stays the same allocates nothing.
struct GameShownTexts {
    static constexpr int32_t ENTRIES = 16, KEYS = 4;
    struct Entry {
        RValue keys[KEYS];
        int32_t keyCount;
        RValue text;
        GameHeldMemory kept; // what this entry's own copies of its texts cost
    };
    Entry entries[ENTRIES];
    int32_t count;
    int32_t next; // the entry the next new text replaces once all are in use
};
// The held text for these values, or null.
const RValue* GameShownTexts_Find(GameShownTexts& texts, std::initializer_list<const RValue*> keys);
// Holds a copy of `text` for these values and answers it; values of other kinds are not held, and
// `text` itself is answered.
const RValue* GameShownTexts_Hold(GameShownTexts& texts, std::initializer_list<const RValue*> keys, const RValue* text);
// The held text for these values, or the one make(scratch) puts in scratch, held from then on.
template <class Make>
const RValue* Game_ShownText(GameShownTexts& texts, std::initializer_list<const RValue*> keys, GameValue& scratch,
                             Make make)
{
    if (const RValue* held = GameShownTexts_Find(texts, keys))
        return held;
    make(scratch);
    return GameShownTexts_Hold(texts, keys, &scratch.v);
}

// The texts of numbers one place of game code draws again and again (a list of damage figures), each
// held by the one value it was made from (a number, boolean, string or undefined) in a set of four
// picked by that value: a value drawn again finds its text without making one, and the store keeps at
// most SETS × WAYS texts however many values come and go.
struct GameValueTexts {
    static constexpr int32_t SETS = 64, WAYS = 4;
    // Entry i of set s is [s * WAYS + i] of each array: a set's keys share one cache line.
    alignas(64) RValue keys[SETS * WAYS];
    RValue texts[SETS * WAYS];
    GameHeldMemory kept[SETS * WAYS]; // what each entry's own copies cost
    uint8_t used[SETS];               // a bit for each way that holds a text
    uint8_t next[SETS];               // the way of each set the next new text replaces
    bool counted;                     // among the places that hold texts
};
// The held text for this value, or null.
const RValue* GameValueTexts_Find(GameValueTexts& texts, const RValue* key);
// Holds a copy of `text` for this value and answers it; a value of another kind is not held, and
// `text` itself is answered.
const RValue* GameValueTexts_Hold(GameValueTexts& texts, const RValue* key, const RValue* text);

// Where in a struct's map a name was found last: structs made alike hold their names alike, so the
// structs of one list find each name at the first place they look.
struct GameCellHint {
    int32_t at = -1;
};
// The cell of a user variable a struct holds in its own map, where the general read looks first; null
// for an instance and a builtin variable, which take their own roads, and for a name it does not hold.
inline RValue* Game_OwnCell(ZyObjectBase* object, int32_t id, GameCellHint* hint = nullptr)
{
    if (object->m_objectKind != OBJECT_KIND_STRUCT || uint32_t(id) <= BUILTIN_VARIABLE_ID_LIMIT)
        return nullptr;
    ZyPropertyMap* map = Object_Properties(object);
    if (!map)
        return nullptr;
    ZyPropertyMap::Element* element = hint ? map->FindFrom(id, &hint->at) : map->Find(id);
    return element ? element->value : nullptr;
}
// The cell of a number a struct holds in a variable of its own, to be read and written in place as
// Game_GetSelf and Game_SetSelf would, while nothing in between can remove the variable; null for an
// instance, for a variable the struct does not hold itself and for one holding anything but a real.
inline RValue* Game_OwnNumber(CInstance* self, const VariableNameEntry& variable, GameCellHint* hint = nullptr)
{
    RValue* cell = Game_OwnCell(reinterpret_cast<ZyObjectBase*>(self), variable.id, hint);
    return cell && RValue_Kind(cell) == VALUE_REAL ? cell : nullptr;
}
inline void Game_SetNumber(RValue* cell, double x)
{
    *cell = Game_Number(x);
}
// The method value a struct finds under a variable name in its own map or its prototype's, copied into
// out; anything else (an instance, a value that is no method, a name held neither there) is read
// through Game_GetSelf. `hint` is for the prototype's map.
void Game_GetStructMethod(CInstance* self, const VariableNameEntry& variable, GameValue& out,
                          GameCellHint* hint = nullptr);

// The undefined value a missing argument reads as.
const RValue* Game_Undefined();
// Argument i, or undefined when fewer were passed.
inline const RValue* Game_Arg(int argc, RValue** args, int i)
{
    return i < argc && args[i] ? args[i] : Game_Undefined();
}
inline bool Game_IsUndefined(const RValue* v)
{
    return RValue_Kind(v) == VALUE_UNDEFINED;
}

// Calls the builtin or script a function-reference entry names; out receives the result.
void Game_Call(CInstance* self, CInstance* other, GameValue& out, const FunctionRefEntry& function,
               std::initializer_list<const RValue*> arguments = {});
// The same, dropping the result.
void Game_CallDrop(CInstance* self, CInstance* other, const FunctionRefEntry& function,
                   std::initializer_list<const RValue*> arguments = {});

// The same call with the argument pointers as an array, its result dropped at once: for calls drawn
// many times a frame whose arguments are numbers or values held elsewhere.
inline void Game_CallDropValues(CInstance* self, CInstance* other, const FunctionRefEntry& function, int argc,
                                RValue** args)
{
    RValue dropped = {{0}, 0, VALUE_UNDEFINED};
    CallBuiltinByIndex(self, other, dropped, argc, function.index, args);
    RValue_Release(&dropped);
}

// An array literal: a new array holding the values.
void Game_NewArray(CInstance* self, CInstance* other, GameValue& out, std::initializer_list<const RValue*> values = {});

// Variables of self (an instance or a struct) and of the global object, by name entry.
void Game_GetSelf(CInstance* self, const VariableNameEntry& variable, GameValue& out);
// The same read into a value that holds nothing yet (unset when self has no such variable).
void Game_ReadSelf(CInstance* self, const VariableNameEntry& variable, RValue* into);
void Game_SetSelf(CInstance* self, const VariableNameEntry& variable, const RValue* value);
void Game_SetSelfAt(CInstance* self, const VariableNameEntry& variable, int32_t index, const RValue* value);
void Game_SetSelfReal(CInstance* self, const VariableNameEntry& variable, double x);
void Game_GetGlobal(const VariableNameEntry& variable, GameValue& out);
void Game_SetGlobal(const VariableNameEntry& variable, const RValue* value);

// The global variable named like a script holds a method of that script bound to the global object.
void Game_BindScript(const VariableNameEntry& variable, CompiledFunction script);

// Conditions and comparisons as game code makes them.
inline bool Game_True(const RValue* v)
{
    return RValue_ToBool(v);
}
inline bool Game_Equal(const RValue* a, const RValue* b)
{
    return CompiledCode_Equal(a, b);
}

// A with-statement over a target value: body(self, other) runs once per instance the target names
// and answers false to leave the loop; self and other are restored on every exit.
template <class Body>
void Game_With(CInstance* self, CInstance* other, const RValue* target, Body body)
{
    WithIterator iterator;
    CInstance* withSelf = self;
    CInstance* withOther = other;
    int32_t count = WithIterator_Begin(&iterator, &withSelf, &withOther, target);
    WithIteratorScope scope(&iterator, &withSelf, &withOther);
    if (count <= 0)
        return;
    do {
        if (!body(withSelf, withOther))
            return;
    } while (WithIterator_Next(&iterator, &withSelf));
}

// The function's result.
inline void Game_Return(RValue& result, double x)
{
    RValue_Release(&result);
    result.kind = VALUE_REAL;
    result.real = x;
}
inline void Game_Return(RValue& result, const RValue* value)
{
    RValue_Assign(&result, value);
}


// A variable qualified by an object (`oGame.p_lvl`): the read takes the first instance and reports a
// missing one as the runtime does; the write reaches every instance of the object.
void Game_GetObject(int32_t object, const VariableNameEntry& variable, GameValue& out);
void Game_SetObject(int32_t object, const VariableNameEntry& variable, const RValue* value);
void Game_SetObjectReal(int32_t object, const VariableNameEntry& variable, double x);
// Element index of a global array variable.
void Game_SetGlobalAt(const VariableNameEntry& variable, int32_t index, const RValue* value);
// The text of a string value; null for any other kind.
inline const char* Game_Text(const RValue* v)
{
    return RValue_Kind(v) == VALUE_STRING && v->str ? v->str->text : nullptr;
}
// Whether at least one instance of the object exists.
bool Game_InstanceExists(CInstance* self, CInstance* other, int32_t object);
// Posts a line to the on-screen message log: `log` of Console becomes the text, its `logcount` grows by 1
// and its `logtimer` by 240. The caller makes sure a Console exists.
void Game_PostLog(const RValue* text);
// The player's level paid out as ability points through self's sp_collect, which ends at 0.
void Game_CollectLevelAsAp(CInstance* self);
// Calls a script of the game directly, as compiled code calls a script it names; out receives the result.
void Game_CallScript(CInstance* self, CInstance* other, GameValue& out, CompiledFunction script,
                     std::initializer_list<const RValue*> arguments = {});
void Game_CallScriptDrop(CInstance* self, CInstance* other, CompiledFunction script,
                         std::initializer_list<const RValue*> arguments = {});
// The same with a display time of the caller's choice, in steps.
void Game_PostLogFor(const RValue* text, double steps);

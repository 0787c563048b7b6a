// The helpers of game code: arguments, calls through reference entries, variables through name entries.
#include "game/game_code.h"

#include <cstring>

const RValue* Game_Undefined()
{
    static const RValue s_undefined = {{0}, 0, VALUE_UNDEFINED};
    return &s_undefined;
}

namespace {
// What the held texts keep in the memory manager.
GameHeldMemory s_heldMemory;
// The places of game code that hold texts, counted at their first text: with the static texts they
// bound what the store can keep.
struct HeldPlaces {
    int64_t shown, values;
} s_heldPlaces;

// Runs `make` with the memory manager's figures read before and after, under its lock so that no other
// thread's blocks come between, and adds the difference to `kept`.
template <class Make>
void Held_Count(GameHeldMemory& kept, Make make)
{
    MemoryManager::Lock();
    MemoryStats before = MemoryManager::GetStats();
    make();
    MemoryStats after = MemoryManager::GetStats();
    MemoryManager::Unlock();
    kept.blocks += after.blockCount - before.blockCount;
    kept.bytes += after.bytesInUse - before.bytesInUse;
}

// A copy of `source` whose text record the held texts own alone, so that what they keep is what they
// made, whoever else held the source's record; its cost is added to `kept`.
void Held_Copy(RValue* dst, const RValue* source, GameHeldMemory& kept)
{
    if (RValue_Kind(source) != VALUE_STRING || !source->str || !source->str->text) {
        RValue_InitCopy(dst, source);
        return;
    }
    const RefString* from = source->str;
    RefString* record = nullptr;
    Held_Count(kept, [&] { record = RefString_CreateInline(size_t(from->length)); });
    std::memcpy(record->text, from->text, size_t(from->length));
    dst->str = record;
    dst->flags = 0;
    dst->kind = VALUE_STRING;
}

// The held texts of Game_StaticText by address: open addressing over a power-of-two table, at most
// half full. The values live in pages that never move, since callers keep the pointers they were given
// across later calls that grow the table.
struct StaticTextPage {
    static constexpr uint32_t VALUES = 64;
    StaticTextPage* next;
    RValue values[VALUES];
};
struct StaticTexts {
    const char** addresses;
    RValue** values;
    uint32_t size, count;
    StaticTextPage* page; // the newest, with pageUsed values taken
    uint32_t pageUsed;
};
StaticTexts s_staticTexts;

uint32_t StaticTexts_Slot(const StaticTexts& table, const char* text)
{
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(text)) * 0x9E3779B97F4A7C15ull;
    uint32_t slot = uint32_t(h >> 32) & (table.size - 1);
    while (table.addresses[slot] && table.addresses[slot] != text)
        slot = (slot + 1) & (table.size - 1);
    return slot;
}

void StaticTexts_Grow(StaticTexts& table)
{
    StaticTexts grown = table;
    grown.size = table.size ? table.size * 2 : 64;
    grown.addresses = static_cast<const char**>(
        MemoryManager::Alloc(grown.size * sizeof(const char*), __FILE__, __LINE__, true));
    grown.values = static_cast<RValue**>(MemoryManager::Alloc(grown.size * sizeof(RValue*), __FILE__, __LINE__, true));
    for (uint32_t i = 0; i < table.size; i++) {
        if (!table.addresses[i])
            continue;
        uint32_t slot = StaticTexts_Slot(grown, table.addresses[i]);
        grown.addresses[slot] = table.addresses[i];
        grown.values[slot] = table.values[i];
    }
    if (table.size) {
        MemoryManager::Free(table.addresses);
        MemoryManager::Free(table.values);
    }
    table = grown;
}

RValue* StaticTexts_NewValue(StaticTexts& table)
{
    if (!table.page || table.pageUsed == StaticTextPage::VALUES) {
        auto* page = static_cast<StaticTextPage*>(
            MemoryManager::Alloc(sizeof(StaticTextPage), __FILE__, __LINE__, true));
        page->next = table.page;
        table.page = page;
        table.pageUsed = 0;
    }
    return &table.page->values[table.pageUsed++];
}

// Whether a held key answers for this value: the same kind and the same number, flag or text.
bool ShownKey_Same(const RValue* held, const RValue* value)
{
    uint32_t kind = RValue_Kind(held);
    if (kind != RValue_Kind(value))
        return false;
    switch (kind) {
    case VALUE_REAL:
    case VALUE_INT64:
    case VALUE_BOOL:
        return held->v64 == value->v64;
    case VALUE_INT32:
        return held->v32 == value->v32;
    case VALUE_UNDEFINED:
        return true;
    case VALUE_STRING: {
        const char* a = Game_Text(held);
        const char* b = Game_Text(value);
        return a == b || (a && b && std::strcmp(a, b) == 0);
    }
    default:
        return false;
    }
}

// Whether a text made from this value may be held for it: its `string` depends on nothing else.
bool ShownKey_Holdable(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_REAL:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_UNDEFINED:
    case VALUE_STRING:
        return true;
    default:
        return false;
    }
}
} // namespace

GameHeldMemory Game_HeldTextMemory()
{
    return s_heldMemory;
}

int64_t Game_HeldTextBlockBound()
{
    // A static text is one record; the table is two arrays and its values lie in pages. An entry of a
    // place holds a record for its text and for each of its keys that is a text.
    const StaticTexts& statics = s_staticTexts;
    int64_t pages = (int64_t(statics.count) + StaticTextPage::VALUES - 1) / StaticTextPage::VALUES;
    return int64_t(statics.count) + 2 + pages
           + s_heldPlaces.shown * GameShownTexts::ENTRIES * (GameShownTexts::KEYS + 1)
           + s_heldPlaces.values * GameValueTexts::SETS * GameValueTexts::WAYS * 2;
}

const RValue* Game_StaticText(const char* text)
{
    StaticTexts& table = s_staticTexts;
    if (table.size) {
        uint32_t slot = StaticTexts_Slot(table, text);
        if (table.addresses[slot])
            return table.values[slot];
    }
    if (2 * (table.count + 1) > table.size)
        Held_Count(s_heldMemory, [&] { StaticTexts_Grow(table); });
    uint32_t slot = StaticTexts_Slot(table, text);
    RValue* value = nullptr;
    Held_Count(s_heldMemory, [&] {
        value = StaticTexts_NewValue(table);
        RValue_InitString(value, text);
    });
    table.addresses[slot] = text;
    table.values[slot] = value;
    table.count++;
    return value;
}

const RValue* GameShownTexts_Find(GameShownTexts& texts, std::initializer_list<const RValue*> keys)
{
    for (int32_t e = 0; e < texts.count; e++) {
        const GameShownTexts::Entry& entry = texts.entries[e];
        if (entry.keyCount != int32_t(keys.size()))
            continue;
        int32_t k = 0;
        for (const RValue* key : keys) {
            if (!ShownKey_Same(&entry.keys[k], key))
                break;
            k++;
        }
        if (k == entry.keyCount)
            return &entry.text;
    }
    return nullptr;
}

const RValue* GameShownTexts_Hold(GameShownTexts& texts, std::initializer_list<const RValue*> keys, const RValue* text)
{
    if (keys.size() > size_t(GameShownTexts::KEYS))
        return text;
    for (const RValue* key : keys)
        if (!ShownKey_Holdable(key))
            return text;
    if (texts.count == 0)
        s_heldPlaces.shown++;
    int32_t e = texts.next;
    if (texts.count < GameShownTexts::ENTRIES)
        e = texts.count++;
    else
        texts.next = (texts.next + 1) % GameShownTexts::ENTRIES;
    GameShownTexts::Entry& entry = texts.entries[e];
    for (int32_t k = 0; k < entry.keyCount; k++)
        RValue_Release(&entry.keys[k]);
    RValue_Release(&entry.text);
    s_heldMemory.blocks -= entry.kept.blocks;
    s_heldMemory.bytes -= entry.kept.bytes;
    entry.kept = {};
    entry.keyCount = 0;
    for (const RValue* key : keys)
        Held_Copy(&entry.keys[entry.keyCount++], key, entry.kept);
    Held_Copy(&entry.text, text, entry.kept);
    s_heldMemory.blocks += entry.kept.blocks;
    s_heldMemory.bytes += entry.kept.bytes;
    return &entry.text;
}

namespace {
// The set a value's text lives in: its kind and its number or text, mixed so that neighbouring
// numbers spread over the sets.
int32_t ValueTexts_Set(const RValue* key)
{
    uint64_t bits = 0;
    switch (RValue_Kind(key)) {
    case VALUE_INT32:
        bits = uint32_t(key->v32);
        break;
    case VALUE_STRING:
        bits = 0xCBF29CE484222325ull;
        for (const char* c = Game_Text(key); c && *c; c++)
            bits = (bits ^ uint8_t(*c)) * 0x100000001B3ull;
        break;
    case VALUE_UNDEFINED:
        break;
    default:
        bits = key->v64;
    }
    bits = (bits ^ (bits >> 29) ^ (uint64_t(RValue_Kind(key)) << 56)) * 0x9E3779B97F4A7C15ull;
    return int32_t(bits >> 58); // the top six bits: one of the 64 sets
}
static_assert(GameValueTexts::SETS == 64, "six bits pick the set");
} // namespace

const RValue* GameValueTexts_Find(GameValueTexts& texts, const RValue* key)
{
    int32_t s = ValueTexts_Set(key), first = s * GameValueTexts::WAYS;
    uint32_t hits = 0;
    if (RValue_Kind(key) == VALUE_REAL) {
        // The usual key, compared by its bits over the whole set at once: where it sits in its set
        // is no branch to guess.
        for (int32_t w = 0; w < GameValueTexts::WAYS; w++) {
            const RValue* held = &texts.keys[first + w];
            hits |= uint32_t((RValue_Kind(held) == VALUE_REAL) & (held->v64 == key->v64)) << w;
        }
    } else {
        for (int32_t w = 0; w < GameValueTexts::WAYS; w++)
            hits |= uint32_t(ShownKey_Same(&texts.keys[first + w], key)) << w;
    }
    hits &= texts.used[s];
    return hits ? &texts.texts[first + __builtin_ctz(hits)] : nullptr;
}

const RValue* GameValueTexts_Hold(GameValueTexts& texts, const RValue* key, const RValue* text)
{
    if (!ShownKey_Holdable(key) || RValue_Kind(text) != VALUE_STRING)
        return text;
    if (!texts.counted) {
        texts.counted = true;
        s_heldPlaces.values++;
    }
    int32_t s = ValueTexts_Set(key), first = s * GameValueTexts::WAYS, w = 0;
    while (w < GameValueTexts::WAYS && (texts.used[s] >> w & 1))
        w++;
    if (w == GameValueTexts::WAYS) {
        w = texts.next[s];
        texts.next[s] = uint8_t((w + 1) % GameValueTexts::WAYS);
        RValue_Release(&texts.keys[first + w]);
        RValue_Release(&texts.texts[first + w]);
        s_heldMemory.blocks -= texts.kept[first + w].blocks;
        s_heldMemory.bytes -= texts.kept[first + w].bytes;
    }
    int32_t e = first + w;
    GameHeldMemory& kept = texts.kept[e];
    kept = {};
    Held_Copy(&texts.keys[e], key, kept);
    Held_Copy(&texts.texts[e], text, kept);
    texts.used[s] = uint8_t(texts.used[s] | 1u << w);
    s_heldMemory.blocks += kept.blocks;
    s_heldMemory.bytes += kept.bytes;
    return &texts.texts[e];
}

void Game_GetStructMethod(CInstance* self, const VariableNameEntry& variable, GameValue& out, GameCellHint* hint)
{
    ZyObjectBase* object = reinterpret_cast<ZyObjectBase*>(self);
    RValue* cell = Game_OwnCell(object, variable.id);
    // Only a struct without the name of its own reads its prototype's.
    if (!cell && object->m_objectKind == OBJECT_KIND_STRUCT && object->m_prototype)
        cell = Game_OwnCell(object->m_prototype, variable.id, hint);
    if (cell && RValue_Kind(cell) == VALUE_OBJECT && cell->obj && cell->obj->m_objectKind == OBJECT_KIND_SCRIPTREF) {
        RValue_InitCopy(out.Out(), cell);
        return;
    }
    Game_GetSelf(self, variable, out);
}

namespace {
// The argument pointers of a call, at most 16.
struct CallArguments {
    RValue* pointers[16];
    int argc = 0;
    explicit CallArguments(std::initializer_list<const RValue*> arguments)
    {
        for (const RValue* argument : arguments)
            if (argc < 16)
                pointers[argc++] = const_cast<RValue*>(argument);
    }
};
} // namespace

void Game_Call(CInstance* self, CInstance* other, GameValue& out, const FunctionRefEntry& function,
               std::initializer_list<const RValue*> arguments)
{
    CallArguments call(arguments);
    CallBuiltinByIndex(self, other, *out.Out(), call.argc, function.index, call.pointers);
}

void Game_CallDrop(CInstance* self, CInstance* other, const FunctionRefEntry& function,
                   std::initializer_list<const RValue*> arguments)
{
    GameValue dropped;
    Game_Call(self, other, dropped, function, arguments);
}

void Game_NewArray(CInstance* self, CInstance* other, GameValue& out, std::initializer_list<const RValue*> values)
{
    Game_Call(self, other, out, g_fn_new_array, values);
}

void Game_ReadSelf(CInstance* self, const VariableNameEntry& variable, RValue* into)
{
    if (!Variable_GetFromObject(reinterpret_cast<ZyObjectBase*>(self), variable.id, ARRAY_INDEX_NONE, into, false,
                                false))
        into->kind = VALUE_UNSET;
}

void Game_GetSelf(CInstance* self, const VariableNameEntry& variable, GameValue& out)
{
    Game_ReadSelf(self, variable, out.Out());
}

void Game_SetSelf(CInstance* self, const VariableNameEntry& variable, const RValue* value)
{
    Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(self), variable.id, ARRAY_INDEX_NONE, value);
}

void Game_SetSelfAt(CInstance* self, const VariableNameEntry& variable, int32_t index, const RValue* value)
{
    Variable_SetOnObject(reinterpret_cast<ZyObjectBase*>(self), variable.id, index, value);
}

void Game_SetSelfReal(CInstance* self, const VariableNameEntry& variable, double x)
{
    GameValue value(x);
    Game_SetSelf(self, variable, &value.v);
}

void Game_GetGlobal(const VariableNameEntry& variable, GameValue& out)
{
    RValue* value = out.Out();
    if (!Variable_Global_Get(variable.id, ARRAY_INDEX_NONE, value, false, false))
        value->kind = VALUE_UNSET;
}

void Game_SetGlobal(const VariableNameEntry& variable, const RValue* value)
{
    Variable_Global_Set(variable.id, ARRAY_INDEX_NONE, value);
}

void Game_BindScript(const VariableNameEntry& variable, CompiledFunction script)
{
    GameValue method;
    RValue_InitMethod(method.Out(), script, CompiledCode_GlobalSelf());
    Game_SetGlobal(variable, &method.v);
}

void Game_GetObject(int32_t object, const VariableNameEntry& variable, GameValue& out)
{
    RValue* value = out.Out();
    if (!Variable_GetFromTarget(object, variable.id, ARRAY_INDEX_NONE, value, false, false))
        value->kind = VALUE_UNDEFINED;
}

void Game_SetObject(int32_t object, const VariableNameEntry& variable, const RValue* value)
{
    Variable_SetOnTargetChecked(object, variable.id, ARRAY_INDEX_NONE, value);
}

void Game_SetObjectReal(int32_t object, const VariableNameEntry& variable, double x)
{
    GameValue value(x);
    Game_SetObject(object, variable, &value.v);
}

void Game_SetGlobalAt(const VariableNameEntry& variable, int32_t index, const RValue* value)
{
    Variable_Global_Set(variable.id, index, value);
}

bool Game_InstanceExists(CInstance* self, CInstance* other, int32_t object)
{
    GameValue target(static_cast<double>(object)), exists;
    Game_Call(self, other, exists, g_fn_instance_exists, {&target.v});
    return Game_True(&exists.v);
}

void Game_PostLog(const RValue* text)
{
    Game_PostLogFor(text, 240);
}

void Game_PostLogFor(const RValue* text, double steps)
{
    Game_SetObject(OBJECT_Console, g_var_log, text);
    GameValue count, timer;
    Game_GetObject(OBJECT_Console, g_var_logcount, count);
    RValue_AddAssignReal(&count.v, 1);
    Game_SetObject(OBJECT_Console, g_var_logcount, &count.v);
    Game_GetObject(OBJECT_Console, g_var_logtimer, timer);
    RValue_AddAssignReal(&timer.v, steps);
    Game_SetObject(OBJECT_Console, g_var_logtimer, &timer.v);
}

void Game_CollectLevelAsAp(CInstance* self)
{
    GameValue level, points, collected;
    Game_GetObject(OBJECT_oGame, g_var_p_lvl, level);
    Game_SetSelf(self, g_var_sp_collect, &level.v);
    Game_GetSelf(self, g_var_sp_collect, collected);
    Game_GetObject(OBJECT_oGame, g_var_ap, points);
    RValue_AddAssign(&points.v, &collected.v);
    Game_SetObject(OBJECT_oGame, g_var_ap, &points.v);
    Game_SetSelfReal(self, g_var_sp_collect, 0);
}

void Game_CallScript(CInstance* self, CInstance* other, GameValue& out, CompiledFunction script,
                     std::initializer_list<const RValue*> arguments)
{
    CallArguments call(arguments);
    script(self, other, *out.Out(), call.argc, call.pointers);
}

void Game_CallScriptDrop(CInstance* self, CInstance* other, CompiledFunction script,
                         std::initializer_list<const RValue*> arguments)
{
    GameValue dropped;
    Game_CallScript(self, other, dropped, script, arguments);
}

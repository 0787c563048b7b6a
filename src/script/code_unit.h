// Code units: the runner's handle on one piece of game code, the code table and the live list.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/rvalue.h"

class CInstance;
class VMBuffer;
class ZyObjectBase;

// Flags of a bytecode unit (bits 13-15 of its argument word, and bit 31 of its code index).
constexpr int32_t CODE_FLAG_ARGUMENTS_OBJECT = 0x1; // the unit reads an arguments object
constexpr int32_t CODE_FLAG_KEEP_LOCALS = 0x2;      // a function-value call's locals outlive the call
constexpr int32_t CODE_FLAG_NO_LOCALS = 0x4;        // the unit uses no locals object
constexpr int32_t CODE_FLAG_STATICS = int32_t(0x80000000u);
struct GameFunctionEntry;

class CCode {
public:
    // index = codeIndex without bit 31; the compiled entry is the game function at that index, none
    // at or past the link record's count. Joins the front of the live list.
    CCode(int32_t codeIndex, int32_t kindNumber);
    virtual ~CCode();
    CCode(const CCode&) = delete;
    CCode& operator=(const CCode&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    const char* GetSourceText() const { return m_sourceText; }
    // The unit's "[[Method]]" static object, made on first use.
    static ZyObjectBase* GetStaticObject(CCode* code);

    CCode* m_next = nullptr;
    int32_t m_kind;   // 1 and 2 run code, 3 returns the stored value
    uint8_t m_made = 1;
    const char* m_sourceText = "";
    RValue m_value;   // what a kind-3 unit returns
    const char* m_name = nullptr;
    int32_t m_index;
    GameFunctionEntry* m_compiled = nullptr;
    uint8_t m_detached = 0;
    ZyObjectBase* m_staticObject = nullptr;
    // Bytecode frame sizes; 0 for compiled units.
    int32_t m_localCount = 0;
    int32_t m_argCount = 0;
    int32_t m_argFlags = 0;
    // The unit's bytecode (owned), null for compiled units; where its first instruction is.
    VMBuffer* m_buffer = nullptr;
    int32_t m_entryOffset = 0;
    // The unit's debug-line record ({word count, words}) and the bytes it may span; null without one.
    const uint8_t* m_debugLines = nullptr;
    int64_t m_debugLineBytes = 0;
};

struct CodeTable {
    CCode** items;
    int32_t count;
    int32_t capacity;
};

struct CodeList {
    CCode* head;
    int32_t count;
};

extern CodeTable g_CodeTable;
extern CodeList g_CodeList;
// Running game code at all; on at start.
extern bool g_CodeRunEnabled;

// Appends a new unit, or a null entry for code index -1; the position, or -1 when the table cannot grow.
int32_t Code_Add(int32_t codeIndex, int32_t kindNumber);
// Null for a position outside the table.
CCode* Code_Get(int32_t position);
// Deletes every unit of the table and empties it.
void Code_FreeTable();
// Called at game end; the code module keeps nothing that needs ending then.
void Code_Shutdown();
// Both run Code_ExecuteUnit and answer true: the first for events and creation code, the second for scripts.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
bool Code_ExecuteScript(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
// Clears the error flag and runs the unit's bytecode (with argc of the running arguments) or its
// compiled function, or copies a kind-3 unit's value into result; nothing while game code is off.
bool Code_ExecuteUnit(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
void* Code_Alloc(size_t bytes);
void* Code_ReAlloc(void* block, size_t bytes);

// Script calls queued by native platform code from any thread, run by the main thread once per step.
#include "net/net_setup.h"
#include "net/script_callbacks.h"

#include <cstring>
#include <new>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "core/thread.h"
#include "instance/instance.h"
#include "instance/object_table.h"
#include "script/script.h"

// One queued value: text (a memory-manager copy) or, without text, a number. The queue is kept
// here rather than as a ds_queue so a producer thread never touches the script-visible ds tables.
struct CallbackEntry {
    double number;
    char* text;
};

static CallbackEntry* s_entries = nullptr;
static int32_t s_count = 0;
static int32_t s_capacity = 0;

static Mutex* CallbackMutex()
{
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    static Mutex* mutex = new (storage) Mutex("comsqslcallbacks");
    return mutex;
}

void ScriptCallbacks_Init()
{
    CallbackMutex();
}

static void ScriptCallbacks_Add(double number, const char* text)
{
    if (s_count == s_capacity) {
        s_capacity = s_capacity ? s_capacity * 2 : 32;
        s_entries = static_cast<CallbackEntry*>(MemoryManager::ReAlloc(s_entries, sizeof(CallbackEntry) * static_cast<size_t>(s_capacity), __FILE__, __LINE__));
    }
    s_entries[s_count].number = number;
    char* copy = nullptr;
    if (text) {
        size_t length = strlen(text);
        copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
        memcpy(copy, text, length + 1);
    }
    s_entries[s_count].text = copy;
    s_count++;
}

void ScriptCallbacks_Queue(int32_t script, int32_t count, const RValue* values)
{
    if (count < 0)
        count = 0;
    Mutex* mutex = CallbackMutex();
    mutex->Lock();
    ScriptCallbacks_Add(script, nullptr);
    ScriptCallbacks_Add(count, nullptr);
    for (int32_t i = 0; i < count; i++) {
        const RValue& value = values[i];
        if (RValue_Kind(&value) == VALUE_STRING)
            ScriptCallbacks_Add(0.0, value.str && value.str->text ? value.str->text : "");
        else
            ScriptCallbacks_Add(value.real, nullptr);
    }
    mutex->Unlock();
}

static void Unset(RValue* value)
{
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNSET;
}

// The entry as a script value: a new string, or a real.
static void ScriptCallbacks_EntryToValue(const CallbackEntry& entry, RValue* value)
{
    value->v64 = 0;
    value->flags = 0;
    if (entry.text) {
        value->kind = VALUE_UNSET;
        RValue_InitString(value, entry.text);
    } else {
        value->kind = VALUE_REAL;
        value->real = entry.number;
    }
}

void ScriptCallbacks_Process()
{
    Mutex* mutex = CallbackMutex();
    mutex->Lock();
    // Only the entries present now: a callback that queues another leaves it for the next pass, and
    // producers wait only for this hand-over, never for a script.
    CallbackEntry* entries = s_entries;
    int32_t count = s_count;
    s_entries = nullptr;
    s_count = 0;
    s_capacity = 0;
    mutex->Unlock();
    if (count == 0) {
        MemoryManager::Free(entries);
        return;
    }

    RValue* values = static_cast<RValue*>(MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(count), __FILE__, __LINE__, true));
    for (int32_t i = 0; i < count; i++)
        ScriptCallbacks_EntryToValue(entries[i], &values[i]);
    int32_t at = 0;
    while (at < count) {
        const CallbackEntry& head = entries[at++];
        if (head.text || head.number < 0 || at >= count)
            continue;
        int32_t script = static_cast<int32_t>(head.number);
        const CallbackEntry& counted = entries[at++];
        int32_t argc = counted.text ? -1 : static_cast<int32_t>(counted.number);
        if (argc < 0 || argc > count - at)
            break;  // a run cut short: nothing after it can be read in step
        RValue* args = values + at;
        at += argc;
        if (!Script_Exists(script))
            continue;
        ScriptArguments arguments = {argc, args};
        RValue result;
        Unset(&result);
        Script_Perform(script, nullptr, nullptr, argc, result, &arguments);
        RValue_Release(&result);
    }
    for (int32_t i = 0; i < count; i++) {
        RValue_Release(&values[i]);
        MemoryManager::Free(entries[i].text);
    }
    MemoryManager::Free(values);
    MemoryManager::Free(entries);
}

CInstance* Platform_FindTargetInstance(int32_t target, CInstance* self, CInstance* other)
{
    if (target == -1)
        return self;
    if (target == -2)
        return other;
    if (target < 0)
        return nullptr;
    if (target >= 100000)
        return InstanceIdMap_Find(target);
    CObject* object = Object_Data(target);
    if (!object || !object->m_instances.first)
        return nullptr;
    return object->m_instances.first->instance;
}

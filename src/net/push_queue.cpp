// Push notifications: the unsupported push builtins and the queue a platform layer would fill.
#include "net/net_setup.h"
#include "net/push_queue.h"

#include <cstring>
#include <new>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "core/thread.h"
#include "data/builtin_result.h"
#include "script/builtin_table.h"

// Keeps push events in a singly linked list whose changes are made under one mutex, and registers
// the push builtins, which answer with fixed numbers and leave that list alone. Registration
// creates the mutex, PushQ_Queue adds events and PushQ_Clear frees them.
static PushEvent* s_head;
static Mutex* s_pushMutex;

void PushQ_Init()
{
    // Made by registration, before any producer can run, so no first use races another.
    if (s_pushMutex)
        return;
    // Placement new into static storage means no destructor runs at exit, so the mutex outlives
    // late callers.
    alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
    s_pushMutex = new (storage) Mutex("PushQMutex");
    s_head = nullptr;
}

void PushEvent_Init(PushEvent* event, int32_t value, int32_t type, const char* text)
{
    event->next = nullptr;
    event->value = value;
    event->type = type;
    // The event owns this copy, which PushEvent_FreeText releases; a null text stays null.
    event->text = text ? ZyStrDup(text) : nullptr;
}

void PushEvent_FreeText(PushEvent* event)
{
    MemoryManager::Free(event->text);
    event->text = nullptr;
}

void PushQ_Queue(int32_t value, int32_t type, const char* text)
{
    auto* event = static_cast<PushEvent*>(MemoryManager::Alloc(sizeof(PushEvent), __FILE__, __LINE__, true));
    PushEvent_Init(event, value, type, text);
    g_pLogConsole->Output("Queue PushEvent: type=%d\n", type);
    PushQ_Init();
    s_pushMutex->Lock();
    // Linking at the front puts the newest first: after queueing types 1, 2, 3, a walk from the
    // head meets 3, 2, 1.
    event->next = s_head;
    s_head = event;
    s_pushMutex->Unlock();
}

const PushEvent* PushQ_Head()
{
    // The list keeps ownership, so the pointer is dead once PushQ_Clear has run.
    return s_head;
}

void PushQ_Clear()
{
    // Without a mutex nothing was ever queued, since PushQ_Queue makes it before linking.
    if (!s_pushMutex)
        return;
    s_pushMutex->Lock();
    PushEvent* event = s_head;
    // Detaching the whole list under the lock lets the freeing happen outside it; an event queued
    // meanwhile starts a new list.
    s_head = nullptr;
    s_pushMutex->Unlock();
    while (event) {
        // Read before the event is freed, as its memory is gone afterwards.
        PushEvent* next = event->next;
        PushEvent_FreeText(event);
        MemoryManager::Free(event);
        event = next;
    }
}

void PushQ_Process() {}

static void F_PushLocalNotification(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    BuiltinResult_Real(result, 0);
    g_pLogConsole->Output("Push notification functionality not supported on this platform\n");
}

static void F_PushUnsupported(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Scripts get -1 here, but 0 from push_local_notification.
    BuiltinResult_Real(result, -1);
}

void InitPushFunctions()
{
    g_pStartupConsole->Output("InitPushFunctions...");
    PushQ_Init();
    Code_Function_Add("push_local_notification", F_PushLocalNotification, 4, false);
    Code_Function_Add("push_get_first_local_notification", F_PushUnsupported, 1, false);
    Code_Function_Add("push_get_next_local_notification", F_PushUnsupported, 1, false);
    Code_Function_Add("push_cancel_local_notification", F_PushUnsupported, 1, false);
    Code_Function_Add("push_get_application_badge_number", F_PushUnsupported, 0, false);
    Code_Function_Add("push_set_application_badge_number", F_PushUnsupported, 1, false);
}

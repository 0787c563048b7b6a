// The runtime's well-known objects held in process-wide pointers, and the cached id of "length".
#pragma once
#include <cstdint>

class ZyObjectBase;

// Made while the game file's header is read; cleared when a game ends so the next load builds anew.
extern ZyObjectBase* g_JSObjectPrototype;
extern ZyObjectBase* g_JSFunctionPrototype;
// The object "@@GlobalScope@@" yields: the global object once the loader has made it.
extern ZyObjectBase* g_JSGlobalScope;
// The object that holds every global variable under its id; head of the scope chain. Made by the loader.
extern ZyObjectBase* g_GlobalObject;
// The member id of "length", looked up once; -1 until then.
extern int32_t g_JSLengthId;

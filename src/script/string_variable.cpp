// Builtin variables held as a shared string record, and directory texts.
#include "script/builtin_variable.h"

#include <cstring>

#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/text.h"

// Moves text between script values and a builtin's shared string record. Reading and storing share
// the record by its reference count, while a directory text is built in a temporary buffer and
// becomes a new string.
void StringVariable_Get(RefString* stored, RValue* out)
{
    out->flags = 0;
    if (stored) {
        out->kind = VALUE_UNDEFINED;
        RValue_SetStringRecord(out, stored);
    } else {
        RValue_InitString(out, "");
    }
}

void StringVariable_Set(RefString** stored, const RValue* value)
{
    RefString* next = RValue_Kind(value) == VALUE_STRING ? value->str : nullptr;
    // The new reference comes before the release, so storing the record already held cannot free
    // it in between.
    if (next)
        RefString_AddRef(next);
    if (*stored)
        RefString_Release(*stored);
    *stored = next;
}

bool StringVariable_Directory(RValue* out, const char* text)
{
    size_t length = text ? std::strlen(text) : 0;
    bool ends = length > 0 && (text[length - 1] == '/' || text[length - 1] == '\\');
    // Two spare bytes hold the slash and the terminator.
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 2, __FILE__, __LINE__, false));
    if (length > 0)
        std::memcpy(copy, text, length);
    if (!ends)
        copy[length++] = '/';
    copy[length] = '\0';
    out->flags = 0;
    RValue_InitString(out, copy);
    MemoryManager::Free(copy);
    return true;
}

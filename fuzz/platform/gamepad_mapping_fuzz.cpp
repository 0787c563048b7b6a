// Fuzz target over gamepad mapping text: the whole input as one mapping line and as a mapping list.
// A parsed line printed and parsed again prints the same (when every hat index is one digit: the mask
// is read three characters after the "h"); the list's records are printed and looked up, then dropped
// so the database stays small.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/memory_manager.h"
#include "platform/gamepad_database.h"
#include "platform/gamepad_mapping.h"

namespace {

bool HatPrintsBackExactly(const GamepadBinding& b)
{
    return b.kind != GAMEPAD_BIND_HAT || (b.index >= 0 && b.index <= 9);
}

bool HatsPrintBackExactly(const GamepadMapping* mapping)
{
    for (const GamepadBinding& b : mapping->bindings)
        if (!HatPrintsBackExactly(b))
            return false;
    return true;
}

void CheckOneLine(const char* text)
{
    GamepadMapping* mapping = GamepadMapping_Parse(text);
    if (!mapping)
        return;
    char* printed = GamepadMapping_ToText(mapping);
    GamepadMapping* again = GamepadMapping_Parse(printed);
    if (!again)
        std::abort();
    char* reprinted = GamepadMapping_ToText(again);
    if (HatsPrintBackExactly(mapping) && std::strcmp(printed, reprinted) != 0)
        std::abort();
    MemoryManager::Free(reprinted);
    MemoryManager::Free(printed);
    GamepadMapping_Free(again);
    GamepadMapping_Free(mapping);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Blocks of exactly the input's size, so AddressSanitizer sees their ends.
    char* text = static_cast<char*>(std::malloc(size + 1));
    std::memcpy(text, data, size);
    text[size] = '\0';
    CheckOneLine(text);
    std::free(text);

    char* bytes = static_cast<char*>(std::malloc(size ? size : 1));
    std::memcpy(bytes, data, size);
    const GamepadMapping* before = GamepadMapping_DatabaseFront();
    int32_t added = GamepadMapping_ParseList(bytes, int64_t(size));
    std::free(bytes);
    int32_t counted = 0;
    for (const GamepadMapping* m = GamepadMapping_DatabaseFront(); m != before; m = m->next)
        counted++;
    if (counted != added)
        std::abort();
    uint8_t guid[16] = {};
    std::memcpy(guid, data, size < 16 ? size : 16);
    volatile const GamepadMapping* found = GamepadMapping_FindByGuid(guid);
    (void)found;
    MemoryManager::Free(GamepadMapping_DatabaseText());
    GamepadMapping_DropDatabaseUntil(before);
    return 0;
}

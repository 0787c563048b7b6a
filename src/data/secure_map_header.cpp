// The machine-bound header of secure map files, built afresh from the machine identifier each time.
#include "data/secure_map_header.h"

#include <cstdio>
#include <cstring>

#include "core/digest.h"
#include "core/memory_manager.h"
#include "os/os_services.h"

static void SecureHeader_Digest(const char* text, uint32_t words[5])
{
    SHA1Context context;
    SHA1_Init(&context);
    SHA1_Update(&context, text, static_cast<uint32_t>(std::strlen(text) + 1)); // with its NUL
    SHA1_Final(&context);
    std::memcpy(words, context.state, sizeof context.state);
}

void SecureHeader_BuildFor(const char* machineId, char out[SECURE_HEADER_SIZE + 1])
{
    // An empty identifier (common in containers) would make the modulo below divide by zero.
    const char* m = machineId && machineId[0] ? machineId : "NOT YET SUPPORTED";
    size_t length = strnlen(m, 256);
    size_t split = static_cast<unsigned char>(m[SECURE_HEADER_OFFSET % length]) % length;
    uint8_t mixed = static_cast<uint8_t>(m[split]) ^ (split % 2 ? SECURE_HEADER_ODD_BYTE : SECURE_HEADER_EVEN_BYTE);
    char code[8];
    std::snprintf(code, sizeof code, "%03d", mixed);

    char joined[256 + sizeof code];
    size_t codeLength = std::strlen(code);
    std::memcpy(joined, m, split);
    std::memcpy(joined + split, code, codeLength);
    std::memcpy(joined + split + codeLength, m + split, length - split);
    joined[length + codeLength] = '\0';

    uint32_t a[5], b[5];
    SecureHeader_Digest(joined, a);
    SecureHeader_Digest(code, b);
    for (int i = 0; i < 5; ++i)
        std::snprintf(out + 16 * i, 17, "%08x%08x", a[i], b[i]);
}

void SecureHeader_Build(char out[SECURE_HEADER_SIZE + 1])
{
    char* machineId = Platform_GetMachineId();
    SecureHeader_BuildFor(machineId, out);
    MemoryManager::Free(machineId);
}

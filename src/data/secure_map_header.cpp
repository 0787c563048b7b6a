// The machine-bound header of secure map files, built afresh from the machine identifier each time.
#include "data/secure_map_header.h"

#include <cstdio>
#include <cstring>

#include "core/sha1.h"

static char s_machineIdFirst[1024] = "/etc/machine-id";
static char s_machineIdFallback[1024] = "/var/lib/dbus/machine-id";

void SecureHeader_SetMachineIdFiles(const char* first, const char* fallback)
{
    std::snprintf(s_machineIdFirst, sizeof s_machineIdFirst, "%s", first ? first : "/etc/machine-id");
    std::snprintf(s_machineIdFallback, sizeof s_machineIdFallback, "%s",
                  fallback ? fallback : "/var/lib/dbus/machine-id");
}

// least real: Platform_GetMachineId of the operating-system services answers this text.
// The first 256 bytes of the first file that opens, its newline kept; "NOT YET SUPPORTED" without one.
static void SecureHeader_MachineId(char out[257])
{
    std::FILE* file = std::fopen(s_machineIdFirst, "rb");
    if (!file)
        file = std::fopen(s_machineIdFallback, "rb");
    size_t n = file ? std::fread(out, 1, 256, file) : 0;
    if (file)
        std::fclose(file);
    out[n] = '\0';
}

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
    char machineId[257];
    SecureHeader_MachineId(machineId);
    SecureHeader_BuildFor(machineId, out);
}

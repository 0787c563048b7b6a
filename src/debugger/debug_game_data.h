// The description of the game's code the peer asks for when it attaches (command 2), and the debug-info
// file beside the game file (command 21).
#pragma once
#include <cstdint>

class IBuffer;
class zySocket;

constexpr uint32_t DEBUG_TAG_VERSION = 0x5645525Fu;   // "VER_"
constexpr uint32_t DEBUG_TAG_CODE = 0x434F4445u;      // "CODE"
constexpr uint32_t DEBUG_TAG_OBJECTS = 0x4F424A5Fu;   // "OBJ_"
constexpr uint32_t DEBUG_TAG_SCRIPTS = 0x53435254u;   // "SCRT"
constexpr uint32_t DEBUG_TAG_FUNCTIONS = 0x46554E43u; // "FUNC"
constexpr uint32_t DEBUG_TAG_ROOMS = 0x43434F44u;     // "CCOD"
constexpr uint32_t DEBUG_TAG_TIMELINES = 0x544D4C4Eu; // "TMLN"
constexpr uint32_t DEBUG_PROTOCOL_VERSION = 13;
constexpr uint32_t DEBUG_OS_LINUX = 6;

void Debug_SendGameData(zySocket* socket, IBuffer* reply);
void Debug_SendZyDebug(zySocket* socket, IBuffer* reply);
// A string field cut to 255 characters (length field 256 when cut); "<null>" for none.
void Debug_WriteShortString(IBuffer* out, const char* text);

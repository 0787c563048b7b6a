// The debugger link's packet entry and its thread, which services the debugger's server.
#pragma once
#include <cstdint>
#include <functional>

class IBuffer;
class zyServer;

// One whole debugger packet from the debugger's client; buffer is the client's receive buffer, rewound.
void ProcessDebugPacket(IBuffer* buffer, const uint8_t* bytes, int32_t size);

// least real: the debugger link will decode and answer each packet; until then a recorder sees them.
using DebugPacketRecorder = std::function<void(const uint8_t* bytes, int32_t size)>;
void Debug_SetPacketRecorder(DebugPacketRecorder recorder);

// The "Debugger Thread": runs the server's passes every 16 ms until stopped.
void Debug_StartThread(zyServer* server);
void Debug_StopThread();

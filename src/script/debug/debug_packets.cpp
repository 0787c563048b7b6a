// least real: the debugger link's packet entry hands packets to a recorder, and its thread only
// services the debugger's server; the full link decodes commands, steps and answers.
#include "script/debug/debug_packets.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "net/zy_server.h"

namespace {
std::mutex g_recorderLock;
DebugPacketRecorder g_recorder;
std::thread g_debugThread;
std::atomic<bool> g_debugRunning{false};
} // namespace

void Debug_SetPacketRecorder(DebugPacketRecorder recorder)
{
    std::lock_guard<std::mutex> hold(g_recorderLock);
    g_recorder = std::move(recorder);
}

void ProcessDebugPacket(IBuffer*, const uint8_t* bytes, int32_t size)
{
    std::lock_guard<std::mutex> hold(g_recorderLock);
    if (g_recorder)
        g_recorder(bytes, size);
}

void Debug_StartThread(zyServer* server)
{
    Debug_StopThread();
    g_debugRunning = true;
    g_debugThread = std::thread([server] {
        while (g_debugRunning) {
            server->Process();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    });
}

void Debug_StopThread()
{
    g_debugRunning = false;
    if (g_debugThread.joinable())
        g_debugThread.join();
}

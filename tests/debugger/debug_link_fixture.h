// A debugger link opened on a port of the system's choosing, a logged-in test peer, and the reset of the
// link's state between cases.
#pragma once
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "core/memory_manager.h"
#include "core/run_state.h"
#include "net/socket_table.h"
#include "net/net_setup.h"
#include "debugger/debug_link.h"
#include "debugger/debug_packets.h"
#include "debugger/debug_state.h"
#include "debugger/debug_wire.h"
#include "script/profiler.h"
#include "vm/vm_breakpoints.h"
#include "support/debug_client.h"
#include "debugger/debugger_setup.h"

// A listening socket on 127.0.0.1 at exactly that port, or -1.
inline int DebugTest_HoldPort(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The calls are chained, so a failed step skips the later ones, and a socket that was already
    // opened is closed before -1 is returned. On success the caller owns the descriptor and must
    // close it.
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    return fd;
}

class DebugLinkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset puts the default port back, so the request for port 0 has to come after it.
        DebugLink_Reset();
        Debug_SetPort(0);
    }
    void TearDown() override
    {
        // Open hands out a server made with new, and it is deleted here, before the link state is
        // reset and the network is shut down.
        delete Debug_Server();
        DebugLink_Reset();
        Network_Shutdown();
        GameData_NewFormat = false;
    }
    static void DebugLink_Reset()
    {
        DebugMessages_Clear();
        VM_Breakpoints_Reset();
        g_VMBreakpointRearmSuppressed = false;
        MemoryManager_FreeCapture();
        DebugLinkState& d = g_DebugLink;
        d.paused = d.quitRequested = d.restartPending = d.breakpointsReceived = false;
        g_DebuggerLinkFlags = DebuggerLinkFlags{};
        Debug_SetConsoleCapture(false);
        d.timingBar = true;
        d.port = DEBUG_DEFAULT_PORT;
        d.announceAddress[0] = '\0';
        d.announceSocket = -1;
        d.announceValid = false;
        d.lastAnnounce = 0;
        // -1 stands for no step in progress, for the mode and the line alike.
        d.stepMode = d.stepLine = -1;
        d.stepSource = nullptr;
        d.stepDepth = 0;
        d.pauseRequest = false;
        d.fpsCount = 0;
        d.fpsSum = 0;
        d.fpsSumCount = 0;
        Profiler_SetEnabled(false);
        Profiler_SetPaused(false);
    }
    static void MemoryManager_FreeCapture()
    {
        DebugLinkState& d = g_DebugLink;
        MemoryManager::Free(d.capture);
        // The reset runs in both SetUp and TearDown, so the pointer is cleared to keep the second
        // run from freeing the same block again.
        d.capture = nullptr;
        d.captureUsed = 0;
    }

    DbgServer* Open()
    {
        auto* server = new DbgServer(true);
        EXPECT_TRUE(server->Start());
        return server;
    }
    // Passed to the client's calls so that one thread can serve both ends: the link is polled
    // while the peer waits.
    static void Pump() { Debug_Poll(); }
    void Attach(DebugClient& client)
    {
        // The port is read from the link, so Open must have run before. A failed ASSERT leaves
        // this helper but not the calling test.
        ASSERT_TRUE(client.Connect(g_DebugLink.port, Pump));
        ASSERT_TRUE(client.Login(Pump));
        ASSERT_TRUE(Debug_IsConnected());
    }
    // One read command's whole reply.
    DebugReply Ask(DebugClient& client, uint32_t command, const std::string& payload = "")
    {
        // Checks the three header words and returns the reply with the reader at the first payload
        // field. A packet without a command word, such as the one from Debug_SendZyDebug, does not
        // fit this check.
        EXPECT_TRUE(client.Send(command, payload));
        DebugReply reply = client.ReadReply(Pump);
        EXPECT_EQ(reply.U32(), DEBUG_REPLY_MAGIC);
        EXPECT_EQ(reply.U32(), uint32_t(reply.bytes.size()));
        EXPECT_EQ(reply.U32(), command);
        return reply;
    }
};

// The connection handshake of a connecting socket: greeting, answer and acknowledgement.
#include "net/net_handshake.h"

#include <cstring>

#include "core/console.h"
#include "net/net_signatures.h"
#include "net/socket_table.h"
#include "net/websocket_transport.h"
#include "net/zy_socket.h"
#include "os/timing.h"

// Runs the client half of the connection handshake, blocking or in steps, over the same checks.
// ConnectWrap goes through it at once when connects are synchronous; otherwise it only sets flags
// on the socket, and HandshakeStep moves handshakeState on by at most one state per call. A kind 6
// socket does its WebSocket upgrade first. With engineHandshake set, the greeting is then checked,
// the answer sent and the acknowledgement checked, in that order. CheckGreeting reads the greeting
// itself or takes bytes already read, and leaves closing the socket to its caller.
bool zySocket::CheckGreeting(int32_t limitMs, const uint8_t* bytes, int32_t size)
{
    if (!bytes) {
        size = SyncRead(limitMs, NET_GREETING_SIZE);
        bytes = receiveBuffer;
    }
    // The comparison covers all 18 bytes, so the 17 characters must be followed by their NUL. The
    // size test comes first and keeps memcmp from running on a short or failed read.
    if (size == NET_GREETING_SIZE && memcmp(bytes, NET_GREETING, size_t(NET_GREETING_SIZE)) == 0) {
        // Three words fill bytes 0 to 11 of the 16; the zero initialiser makes the last four go
        // out as zeros.
        uint8_t answer[NET_ANSWER_SIZE] = {};
        Net_WriteWord(answer, NET_ANSWER_SIGNATURE_1);
        Net_WriteWord(answer + 4, NET_ANSWER_SIGNATURE_2);
        Net_WriteWord(answer + 8, NET_ANSWER_SIZE);
        if (kind == 6)
            SendWebSocketFrame(answer, NET_ANSWER_SIZE, false);
        else
            Send(answer, NET_ANSWER_SIZE);
        return true;
    }
    if (bytes && size > 0)
        g_pLogConsole->Output("Process Handshake failed size %d expected %d returned %.*s\n", size,
                              NET_GREETING_SIZE, size, reinterpret_cast<const char*>(bytes));
    else
        g_pLogConsole->Output("Process Handshake failed size %d expected %d returned NULL buffer\n", size,
                              NET_GREETING_SIZE);
    return false;
}

bool zySocket::AcknowledgementValid(const uint8_t* bytes, int32_t size)
{
    // Only words that lie wholly inside size are read, the rest stay 0: a 7-byte read fills
    // words[0] alone. The failure message can therefore print all three whatever arrived.
    uint32_t words[3] = {};
    for (int32_t i = 0; i < 3 && (i + 1) * 4 <= size; i++)
        words[i] = Net_ReadWord(bytes + i * 4);
    if (size == NET_ACK_SIZE && words[0] == NET_ACK_SIGNATURE_1 && words[1] == NET_ACK_SIGNATURE_2 &&
        words[2] == uint32_t(NET_ACK_SIZE)) {
        g_pLogConsole->Output("ProcessQMSHandshakeData2 returning true %d\n", slotId);
        return true;
    }
    g_pLogConsole->Output("ProcessQMSHandshakeData2 failed size %d expected %d SIG1 %d SIG2 %d Size %d\n", size,
                          NET_ACK_SIZE, int32_t(words[0]), int32_t(words[1]), int32_t(words[2]));
    return false;
}

bool zySocket::CheckAcknowledgement(int32_t limitMs)
{
    int32_t size = SyncRead(limitMs, NET_ACK_SIZE);
    return AcknowledgementValid(receiveBuffer, size);
}

static bool Handshake_Expired(zySocket* socket, const char* format)
{
    // The limit is in milliseconds and is multiplied by 1000 in 64 bits to match the clock: 5000
    // becomes 5000000. An elapsed time equal to the limit has not expired yet. On expiry the
    // socket is closed here, so callers only return 0.
    int64_t now = Timing_Time();
    if (now - socket->handshakeStart <= int64_t(g_NetworkConfig.connectTimeoutMs) * 1000)
        return false;
    g_pLogConsole->Output(format, socket->slotId, static_cast<long long>(socket->handshakeStart),
                          static_cast<long long>(now));
    socket->Close();
    return true;
}

// Returns 0 when the handshake failed, 1 while it is pending and 2 when it is complete. The states
// run 0, 1, 3 for a plain socket and 0, 4, then 1 or 3 for kind 6.
int32_t zySocket::HandshakeStep()
{
    switch (handshakeState) {
    case 0:
        handshakeStart = Timing_Time();
        if (kind == 6) {
            g_pLogConsole->Output("Starting WebSocket handshake for socket(%d) at t=%lld\n", slotId,
                                  static_cast<long long>(handshakeStart));
            if (!SendWebSocketRequest(ip))
                return 0;
            handshakeState = 4;
            break;
        }
        // Without the engine handshake a plain socket has nothing to exchange, so it counts as
        // complete.
        if (!engineHandshake) {
            g_pLogConsole->Output("ProcessQMSHandshake shouldn't happen %d\n", slotId);
            return 2;
        }
        g_pLogConsole->Output("Starting QMS handshake for socket(%d) at t=%lld\n", slotId,
                              static_cast<long long>(handshakeStart));
        handshakeState = 1;
        break;
    case 1:
        // Nothing is consumed until the whole greeting is waiting; a partial one stays unread for
        // a later call. That is why CheckGreeting can be given a time limit of 0.
        if (BytesAvailable() < NET_GREETING_SIZE) {
            if (Handshake_Expired(this, "Socket(%d): Handshake step 1 timed out (start=%lld, now=%lld).\n"))
                return 0;
            break;
        }
        if (CheckGreeting(0, nullptr, 0)) {
            g_pLogConsole->Output("Socket(%d): Handshake step 1 completed.\n", slotId);
            // The clock restarts after each finished stage, so the acknowledgement gets the full
            // timeout of its own.
            handshakeStart = Timing_Time();
            handshakeState = 3;
            break;
        }
        g_pLogConsole->Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", slotId);
        Close();
        return 0;
    case 4: {
        // The status line needs 13 bytes; once part of the answer is held, whatever follows is read.
        int32_t waiting = BytesAvailable();
        int32_t need = wsResponseHeld > 0 ? 1 : WEBSOCKET_STATUS_BYTES;
        g_pLogConsole->Output("Socket(%d): Waiting for websocket handshake (have %d, need %d)\n", slotId, waiting,
                              WEBSOCKET_STATUS_BYTES);
        // A negative result is a failure, 0 means the response is not complete, and 2 means the
        // greeting was handled along with it. Too few waiting bytes count as 0 and so also run
        // into the expiry test.
        int32_t result = waiting >= need ? ReadWebSocketResponse(engineHandshake) : 0;
        if (result < 0)
            return 0;
        if (result == 0) {
            if (Handshake_Expired(this, "Socket(%d): WebSocket handshake expired (start=%lld, now=%lld).\n"))
                return 0;
            break;
        }
        g_pLogConsole->Output("Socket(%d): WebSocket handshake completed.\n", slotId);
        // A raw connect wanted only the upgrade and ends here.
        if (!engineHandshake)
            return 2;
        handshakeStart = Timing_Time();
        // With result 2 the greeting is already consumed; going to state 1 would wait for 18 bytes
        // that were taken. Any other positive result still has the greeting ahead.
        if (result == 2) {
            g_pLogConsole->Output("Socket(%d): Handshake step 1 completed (was after WS handshake).\n", slotId);
            handshakeState = 3;
        } else {
            handshakeState = 1;
        }
        break;
    }
    case 3: {
        int32_t waiting = BytesAvailable();
        g_pLogConsole->Output("Socket(%d): Waiting for handshake step 2 (have %d, need %d)\n", slotId, waiting,
                              NET_ACK_SIZE);
        if (waiting < NET_ACK_SIZE) {
            if (Handshake_Expired(this, "Socket(%d): Handshake step 2 timed out (start=%lld, now=%lld).\n"))
                return 0;
            break;
        }
        int32_t size = SyncRead(0, NET_ACK_SIZE);
        if (AcknowledgementValid(receiveBuffer, size)) {
            g_pLogConsole->Output("Socket(%d): Handshake completed.\n", slotId);
            return 2;
        }
        g_pLogConsole->Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", slotId);
        Close();
        return 0;
    }
    default:
        return 0;
    }
    // Reached by every break above: the state advanced or is still waiting, and the socket needs
    // another call.
    g_pLogConsole->Output("ProcessQMSHandshake returning QMS_HANDSHAKE_PENDING %d\n", slotId);
    return 1;
}

// Returns 0 on success, Connect's own code when that is not 0, and -1 when a handshake stage
// fails. In the asynchronous case 0 says only that the connect was started without an error.
int32_t ConnectWrap(zySocket* socket, const char* url, int32_t port, bool engineHandshake)
{
    int32_t rc = socket->Connect(url, port);
    if (rc != 0) {
        g_pLogConsole->Output("Socket ConnectWrap failed error:%d\n", rc);
        return rc;
    }
    // Nothing may be read here in asynchronous mode; the flags leave the handshake to
    // HandshakeStep, which reads engineHandshake to decide where to stop.
    if (g_NetworkConfig.asyncConnect) {
        socket->handshakeAfterConnect = true;
        socket->engineHandshake = engineHandshake;
        g_pLogConsole->Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                              engineHandshake ? 1 : 0, socket->slotId);
        return 0;
    }
    bool greeted = false;
    if (socket->kind == 6) {
        int32_t upgrade = WebSocket_Upgrade(socket, url, g_NetworkConfig.handshakeLimitMs, engineHandshake);
        if (upgrade < 0) {
            g_pLogConsole->Output("Socket(%d): synchronous WebSocket handshake failed.\n", socket->slotId);
            return -1;
        }
        g_pLogConsole->Output("Socket(%d): synchronous WebSocket handshake completed.\n", socket->slotId);
        // An upgrade result of 2 means the greeting came with the response, so it must not be read
        // a second time below.
        greeted = upgrade == 2;
    }
    if (!engineHandshake)
        return 0;
    if (!greeted && !socket->CheckGreeting(g_NetworkConfig.handshakeLimitMs, nullptr, 0)) {
        g_pLogConsole->Output("Socket(%d): synchronous handshake step 1 failed.\n", socket->slotId);
        socket->Close();
        return -1;
    }
    g_pLogConsole->Output("Socket(%d): synchronous handshake step 1 completed.\n", socket->slotId);
    if (socket->CheckAcknowledgement(g_NetworkConfig.handshakeLimitMs)) {
        g_pLogConsole->Output("Socket(%d): synchronous handshake step 2 completed.\n", socket->slotId);
        return 0;
    }
    g_pLogConsole->Output("Socket(%d): synchronous handshake step 2 failed.\n", socket->slotId);
    socket->Close();
    return -1;
}

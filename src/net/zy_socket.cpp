// zySocket: creation, names, connects, reads, message splitting and sends of one IPv4 socket.
#include "net/zy_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/run_state.h"
#include "data/buffer.h"
#include "net/net_signatures.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/websocket_transport.h"
#include "net/zy_server.h"
#include "os/timing.h"

// Runs the life of one IPv4 descriptor: it is created or adopted, connected or bound, read,
// written and closed. Incoming stream bytes are cut into messages by NextMessage, with Consume
// carrying an unfinished one over to the next read; Dispatch then gives each message to a server
// or, through PostData, to a data event. Datagrams skip the splitting and go straight to PostData.
// Reads share one receive buffer and framed sends share one send buffer, so their contents last
// only until the next such call. The global error below keeps the last resolve or connect failure.
int32_t g_NetworkLastError = 0;

void* zySocket::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, true);
}

void zySocket::operator delete(void* block)
{
    MemoryManager::Free(block);
}


zySocket::zySocket(int32_t socketKind) : kind(socketKind)
{
    g_NetworkLastError = 0;
}

// Adopts a descriptor that is already open, and the object closes it when destroyed. Unlike the
// other constructor it leaves g_NetworkLastError alone, so wrapping a descriptor doesn't wipe an
// earlier failure.
zySocket::zySocket(int descriptor, int32_t socketKind, bool withBuffer) : fd(descriptor), kind(socketKind)
{
    if (withBuffer)
        AllocReceiveBuffer(4096);
}

zySocket::~zySocket()
{
    MemoryManager::Free(receiveBuffer);
    MemoryManager::Free(sendBuffer);
    MemoryManager::Free(partialMessage);
    MemoryManager::Free(wsFrames);
    MemoryManager::Free(wsPayload);
    if (debuggerBuffer)
        Buffer_Destroy(debuggerBuffer);
    Close();
    // Close only deals with the main descriptor, so the one Broadcast opened has to be closed
    // here.
    if (broadcastFd >= 0)
        close(broadcastFd);
}

// Replaces the buffer and loses its contents. GrowReceiveBuffer is the one to use when bytes
// already read must survive.
void zySocket::AllocReceiveBuffer(int32_t size)
{
    MemoryManager::Free(receiveBuffer);
    receiveBuffer = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, false));
    receiveSize = size;
}

void zySocket::GrowReceiveBuffer(int32_t size)
{
    // The size alone doesn't decide: with no buffer yet, even a request that fits receiveSize has
    // to allocate.
    if (size <= receiveSize && receiveBuffer)
        return;
    receiveBuffer = static_cast<uint8_t*>(MemoryManager::ReAlloc(receiveBuffer, size_t(size), __FILE__, __LINE__));
    receiveSize = size;
}

// Can be called repeatedly. Setting fd to -1 keeps a second call from closing a descriptor number
// the system has since given to something else, and it is also the mark by which the read loops
// and Send notice that the socket is gone.
void zySocket::Close()
{
    if (fd >= 0) {
        // Shutdown ends the connection in both directions even if another descriptor still refers
        // to the same socket, which close alone would not do.
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
    fd = -1;
}

int zySocket::CreateClientSocket()
{
    fd = kind == 1 ? socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP) : socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return fd;
}

// Only kinds 0 (TCP) and 1 (UDP) can serve; others get -1 before a descriptor is made. The
// connection options below are set for TCP only, while non-blocking mode and the timeouts apply to
// both.
int zySocket::CreateServerSocket()
{
    if (kind == 0)
        fd = socket(AF_INET, SOCK_STREAM, 0);
    else if (kind == 1)
        fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    else
        return -1;
    if (fd < 0) {
        g_pLogConsole->Output("Error: Can't create socket\n");
        return -1;
    }
    if (kind == 0) {
        int on = 1;
        // Turns off Nagle's algorithm, so small messages leave at once instead of waiting for
        // earlier data to be acknowledged.
        int rc = setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        if (rc != 0)
            return rc;
        // With debuggerLink the pair is {1, 0}: close then resets the connection and discards
        // unsent data. Otherwise it is {0, 0}, and close returns while the system still delivers
        // what is queued.
        linger value = {debuggerLink ? 1 : 0, 0};
        rc = setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value);
        if (rc != 0)
            return rc;
        // Lets a test or a restarted game take the port again at once.
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    int on = 1;
    if (ioctl(fd, FIONBIO, &on) != 0)
        g_pLogConsole->Output("Error: Can't put socket into ASYNC mode\n");
    return SetTimeouts(readTimeout, writeTimeout);
}

int zySocket::Bind(const sockaddr_in* address)
{
    int rc = bind(fd, reinterpret_cast<const sockaddr*>(address), sizeof *address);
    if (rc != 0)
        g_pLogConsole->Output("Error: Socket %d Can't bind port %d -- %d\n", fd, rc, errno);
    return rc;
}

int zySocket::Listen(int backlog)
{
    int rc = listen(fd, backlog);
    if (rc != 0)
        g_pLogConsole->Output("Error: Can't listen to socket\n");
    return rc;
}

// Takes milliseconds and stores them even when there is no descriptor, so values set early are
// picked up when CreateServerSocket passes the stored fields back in.
int zySocket::SetTimeouts(int32_t read, int32_t write)
{
    readTimeout = read;
    writeTimeout = write;
    if (fd < 0)
        return -1;
    // Splits milliseconds into seconds and microseconds: 1500 becomes 1 s and 500 * 1000 = 500000
    // us. The microsecond part must stay below one million.
    timeval value = {read / 1000, (read % 1000) * 1000};
    int rc = setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
    if (rc != 0)
        return rc;
    value = {write / 1000, (write % 1000) * 1000};
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

int zySocket::SetLingerOff()
{
    linger value = {0, 0};
    return setsockopt(fd, SOL_SOCKET, SO_LINGER, &value, sizeof value);
}

// Fills in family and address but leaves the port zero, so callers set sin_port afterwards.
// Numeric text is tried before a lookup, which keeps plain addresses from waiting on name
// resolution. A null name fails without touching g_NetworkLastError.
bool Network_Resolve(const char* name, sockaddr_in* address)
{
    memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    if (!name)
        return false;
    if (strcmp(name, "localhost") == 0)
        name = "127.0.0.1";
    if (inet_pton(AF_INET, name, &address->sin_addr) == 1)
        return true;
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    int rc = getaddrinfo(name, nullptr, &hints, &found);
    if (rc != 0 || !found) {
        g_pLogConsole->Output("getaddrinfo (ipv6) - failed with error %d\n", rc);
        g_NetworkLastError = rc != 0 ? rc : -1;
        return false;
    }
    // The hints restrict results to AF_INET, which is what makes this cast valid. The first result
    // is used, and it must be copied out before the list is freed.
    address->sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// The text is emptied first, so a failed lookup leaves an empty string. Capacity must be at least
// 1 for that, and 16 to hold the longest dotted address with its terminator.
bool Network_ResolveToText(const char* name, char* text, int32_t capacity)
{
    sockaddr_in address;
    text[0] = '\0';
    if (!Network_Resolve(name, &address))
        return false;
    inet_ntop(AF_INET, &address.sin_addr, text, socklen_t(capacity));
    return true;
}

void Network_HexDump(const uint8_t* bytes, int32_t size)
{
    for (int32_t line = 0; line < size; line += 16) {
        // A full line needs 12 characters for the offset, 48 for the hex bytes, 1 for the tab and
        // 32 for the text, 93 in all plus the terminator, so it fits in these 112.
        char text[16 * 3 + 16 * 2 + 32];
        int32_t used = snprintf(text, sizeof text, "%08x :: ", line);
        // The last line may be short: for 20 bytes the second line starts at 16 and shows 4.
        int32_t end = size - line < 16 ? size - line : 16;
        for (int32_t i = 0; i < end; i++)
            used += snprintf(text + used, sizeof text - size_t(used), " %02x", bytes[line + i]);
        used += snprintf(text + used, sizeof text - size_t(used), "\t");
        for (int32_t i = 0; i < end; i++) {
            uint8_t c = bytes[line + i];
            bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            used += snprintf(text + used, sizeof text - size_t(used), " %c", plain ? c : '.');
        }
        g_pLogConsole->Output("%s\n", text);
    }
}

// Returns 0 when connected, or when asyncConnect is on and the attempt has merely started;
// ProcessConnect then reports the outcome. In the waiting mode -1 is a refused connect, -5 a
// timeout and -6 a failed poll, and each of these closes the socket.
int32_t zySocket::Connect(const char* url, int32_t toPort)
{
    port = toPort;
    sockaddr_in address;
    if (!Network_Resolve(url, &address))
        return g_NetworkLastError != 0 ? g_NetworkLastError : -1;
    inet_ntop(AF_INET, &address.sin_addr, ip, sizeof ip);
    address.sin_port = htons(uint16_t(toPort));
    if (fd == -1)
        fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    int flags = fcntl(fd, F_GETFL, 0);
    // Non-blocking mode makes connect return at once, so the configured limit applies instead of
    // the system's own, much longer one. EINPROGRESS is therefore the normal answer and not a
    // failure.
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        g_NetworkLastError = errno;
        g_pLogConsole->Output("socket error connecting %d\n", errno);
        Close();
        return -1;
    }
    if (g_NetworkConfig.asyncConnect) {
        connectPending = true;
        connectStart = Timing_Time();
        return 0;
    }
    pollfd watch = {fd, POLLOUT, 0};
    int ready = poll(&watch, 1, g_NetworkConfig.connectTimeoutMs);
    if (ready == 1) {
        int error = 0;
        socklen_t length = sizeof error;
        // Writable only means that the attempt has ended. SO_ERROR tells whether it succeeded.
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0) {
            // Restores the earlier blocking mode after a waited connect; an asynchronous one stays
            // non-blocking.
            fcntl(fd, F_SETFL, flags);
            return 0;
        }
        g_NetworkLastError = error;
        g_pLogConsole->Output("socket error connecting %d\n", error);
        Close();
        return -1;
    }
    if (ready == 0) {
        g_pLogConsole->Output("Socket timeout connecting\n");
        Close();
        return -5;
    }
    g_pLogConsole->Output("Socket error selecting %d\n", errno);
    Close();
    return -6;
}

// Meant to be called repeatedly, as each call polls without waiting. The result is posted once per
// attempt because the pending flag is cleared first. When a handshake is wanted, success is held
// back until that finishes too.
void zySocket::ProcessConnect()
{
    if (connectPending) {
        pollfd watch = {fd, POLLOUT, 0};
        bool ready = fd >= 0 && poll(&watch, 1, 0) == 1;
        int error = 0;
        if (ready) {
            socklen_t length = sizeof error;
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
        }
        // Timing_Time is compared in microseconds, so a 4000 ms limit becomes 4000000.
        bool expired = Timing_Time() - connectStart > int64_t(g_NetworkConfig.connectTimeoutMs) * 1000;
        // Success is tested before expiry, so a connection that completes just past the limit
        // still counts.
        if (ready && error == 0) {
            connectStart = 0;
            connectPending = false;
            if (handshakeAfterConnect) {
                handshakeState = 0;
                handshaking = true;
            } else {
                Network_PostConnectResult(slotId, true, ip, port);
            }
        } else if (ready || expired || fd < 0) {
            connectStart = 0;
            connectPending = false;
            Close();
            Network_PostConnectResult(slotId, false, ip, port);
        }
    }
    // Not an else branch: a connect that finished above takes its first handshake step in the same
    // call. A result of 1 means continue, 2 means success, and other values are reported as
    // failure.
    if (handshaking) {
        int32_t result = HandshakeStep();
        if (result != 1) {
            handshaking = false;
            Network_PostConnectResult(slotId, result == 2, ip, port);
        }
    }
}

int32_t zySocket::BytesAvailable()
{
    int waiting = 0;
    if (fd < 0 || ioctl(fd, FIONREAD, &waiting) != 0)
        return 0;
    return waiting;
}

// Passes on recv's own result: 0 when a stream peer has closed, -1 with errno set on failure or
// when nothing is waiting on a non-blocking read.
int32_t zySocket::Recv(void* bytes, int32_t size, int flags)
{
    return int32_t(recv(fd, bytes, size_t(size), ioFlags | flags));
}

int32_t zySocket::RecvFrom(void* bytes, int32_t size, int flags, char* senderIp, size_t ipCapacity,
                           int32_t* senderPort)
{
    sockaddr_in from = {};
    socklen_t length = sizeof from;
    int32_t n =
        int32_t(recvfrom(fd, bytes, size_t(size), ioFlags | flags, reinterpret_cast<sockaddr*>(&from), &length));
    // On failure the sender's address and port keep their old values.
    if (n >= 0) {
        inet_ntop(AF_INET, &from.sin_addr, senderIp, socklen_t(ipCapacity));
        *senderPort = ntohs(from.sin_port);
    }
    return n;
}

// Reads at most n bytes without blocking. It returns 0 alike for nothing waiting, a closed peer,
// an error or a missing buffer, so callers can't tell these apart.
int32_t zySocket::ReadAvailable(int32_t n)
{
    int32_t waiting = BytesAvailable();
    if (waiting <= 0 || !receiveBuffer)
        return 0;
    // Adds spare room so that steady traffic doesn't reallocate on each read: 70000 bytes waiting
    // with a 65536 buffer gives 86384.
    if (waiting > receiveSize)
        GrowReceiveBuffer(waiting + 16384);
    int32_t got = Recv(receiveBuffer, n < receiveSize ? n : receiveSize, MSG_DONTWAIT);
    return got > 0 ? got : 0;
}

void zySocket::CaptureMessage(const uint8_t* bytes, int64_t size)
{
    GrowReceiveBuffer(int32_t(size));
    memcpy(receiveBuffer, bytes, size_t(size));
    wsCaptured = int32_t(size);
}

// A kind-6 socket reads frames: the result is the first whole message they carry, however long its header
// (a 64-bit length takes 10 bytes, 14 masked) and however many reads it takes. Messages behind it in the same
// read go to the scripts as usual.
int32_t zySocket::SyncReadFramed(int32_t limitMs, int32_t size)
{
    // 14 is the longest frame header, so a message of the requested size fits together with it:
    // 100 bytes ask for 114.
    GrowReceiveBuffer(size + 14);
    int64_t start = Timing_Time();
    while (fd >= 0) {
        int32_t n = Recv(receiveBuffer, receiveSize, MSG_DONTWAIT);
        if (n > 0) {
            wsCaptureNext = true;
            // -1 stands for nothing captured yet, since 0 is a valid length for an empty message.
            // The flag is raised again for each read because a message may span several.
            wsCaptured = -1;
            bool keep = DecodeWebSocket(receiveBuffer, n, server);
            wsCaptureNext = false;
            if (!keep) {
                Close();
                return 0;
            }
            if (wsCaptured >= 0)
                return wsCaptured;
            continue;
        }
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            break;
        // The peer may be a server in this same process. Without this call it would never get to
        // answer while this loop waits.
        Network_ProcessServers();
        if (Timing_Time() - start > int64_t(limitMs) * 1000) {
            if (limitMs > 0)
                g_pLogConsole->Output("Socket(%d): Synchronous read timed out.\n", slotId);
            break;
        }
        // Sleeps for up to 1 ms, or less if data arrives, so the wait doesn't spin the processor.
        pollfd watch = {fd, POLLIN, 0};
        poll(&watch, 1, 1);
    }
    return 0;
}

// Collects up to size bytes into the receive buffer and returns how many came, which is fewer
// after a timeout, a close or an error. With a limit of 0 it takes what is there and gives up
// without logging a timeout.
int32_t zySocket::SyncRead(int32_t limitMs, int32_t size)
{
    if (kind == 6)
        return SyncReadFramed(limitMs, size);

    GrowReceiveBuffer(size);
    int64_t start = Timing_Time();
    int32_t got = 0;
    while (got < size && fd >= 0) {
        pollfd watch = {fd, POLLIN, 0};
        if (poll(&watch, 1, 0) == 1) {
            int32_t n = Recv(receiveBuffer + got, size - got, MSG_DONTWAIT);
            if (n > 0)
                got += n;
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                break;  // the peer closed: what arrived is all there will be
            // Goes straight back to polling while data flows, so the time limit is checked only
            // once the socket has run dry.
            continue;
        }
        // Servers of this process go on working while a connect waits for them.
        Network_ProcessServers();
        if (Timing_Time() - start > int64_t(limitMs) * 1000) {
            if (limitMs > 0)
                g_pLogConsole->Output("Socket(%d): Synchronous read timed out.\n", slotId);
            break;
        }
        watch.revents = 0;
        poll(&watch, 1, 1);
    }
    return got;
}

// Drains the socket in one call. Each datagram overwrites ip and port with its sender's, and
// PostData reads those fields, so it must be posted before the next one is received.
void zySocket::ReadDatagrams()
{
    if (!receiveBuffer)
        AllocReceiveBuffer(65536);
    for (;;) {
        int32_t waiting = BytesAvailable();
        if (waiting > receiveSize)
            GrowReceiveBuffer(receiveSize + 32768);
        int32_t n = RecvFrom(receiveBuffer, receiveSize, MSG_DONTWAIT, ip, sizeof ip, &port);
        if (n < 0)
            break;  // drained (EAGAIN) or failed
        if (n == 0)
            continue;  // an empty datagram carries nothing; the ones behind it still count
        if (reliableUdp) {
            const uint8_t* payload = nullptr;
            int32_t payloadSize = ReliableUdp_Receive(this, receiveBuffer, int32_t(n), &payload);
            // A negative size means the reliable layer has nothing to deliver for this datagram,
            // so no event is posted.
            if (payloadSize >= 0)
                PostData(payloadSize, payload);
        } else {
            PostData(int32_t(n), receiveBuffer);
        }
    }
}

// False tells the caller that no data was read or that the stream was given up. As ReadAvailable
// also gives 0 when nothing is waiting, it makes sense only on a socket already reported readable.
bool zySocket::ReadStream(zyServer* withServer)
{
    int32_t n = ReadAvailable(INT32_MAX);
    if (n <= 0)
        return false;
    bool keep = DecodeWebSocket(receiveBuffer, n, withServer);
    if (keep)
        return true;
    Close();  // a message beyond the cap: treated as the peer leaving
    return false;
}

// Measures the message at the start of bytes: a positive length when whole, 0 when more bytes are
// needed, -1 when the header's length is out of bounds. Bytes that open with neither known header
// count as one message reaching to the end of what is available.
int64_t zySocket::NextMessage(const uint8_t* bytes, int64_t available)
{
    if (available >= 12) {
        uint32_t magic = Net_ReadWord(bytes);
        uint32_t word = Net_ReadWord(bytes + 4);
        if (magic == NET_FRAME_MAGIC && word == NET_FRAME_HEADER_SIZE) {
            int64_t length = Net_ReadWord(bytes + 8);
            // Checked before waiting for the body, so a huge promised length is turned down
            // instead of being buffered.
            if (length > NET_MESSAGE_CAP)
                return -1;
            // This length leaves out the header: a payload of 20 makes a message of 32 bytes, and
            // with 31 available the result is 0.
            return available >= 12 + length ? 12 + length : 0;
        }
        if (magic == NET_DEBUG_MAGIC && word == NET_DEBUG_HEADER_WORD) {
            int64_t length = Net_ReadWord(bytes + 8);
            // Here the length covers the whole message, header included, hence the lower bound and
            // no 12 added below.
            if (length < NET_DEBUG_MIN_SIZE || length > NET_MESSAGE_CAP)
                return -1;
            return available >= length ? length : 0;
        }
        return available;
    }
    // A header that has not fully arrived is held; anything else is a message of its own.
    uint8_t header[8];
    for (uint32_t magic : {NET_FRAME_MAGIC, NET_DEBUG_MAGIC}) {
        Net_WriteWord(header, magic);
        Net_WriteWord(header + 4, magic == NET_FRAME_MAGIC ? NET_FRAME_HEADER_SIZE : NET_DEBUG_HEADER_WORD);
        // Compares only as much as has arrived. Five bytes equal to the start of a header are
        // held, while five others are returned as a message of 5.
        int64_t compare = available < 8 ? available : 8;
        if (memcmp(bytes, header, size_t(compare)) == 0)
            return 0;
    }
    return available;
}

// Takes stream bytes in whatever pieces they arrive. If a 32-byte frame comes as 10 and then 22
// bytes, the first call stores 10 and the second joins them and dispatches once. False means a bad
// length, after which the stream can't be split any further; a requested drop still returns true.
bool zySocket::Consume(const uint8_t* bytes, int64_t size, zyServer* withServer)
{
    const uint8_t* data = bytes;
    int64_t available = size;
    if (partialHeld > 0) {
        if (partialHeld + size > partialCapacity) {
            partialCapacity = partialHeld + size;
            partialMessage = static_cast<uint8_t*>(
                MemoryManager::ReAlloc(partialMessage, size_t(partialCapacity), __FILE__, __LINE__));
        }
        // Appending before parsing puts a split message in one contiguous block, which NextMessage
        // and Dispatch rely on.
        memcpy(partialMessage + partialHeld, bytes, size_t(size));
        data = partialMessage;
        available = partialHeld + size;
    }
    int64_t position = 0;
    while (position < available) {
        int64_t length = NextMessage(data + position, available - position);
        if (length < 0) {
            partialHeld = 0;
            return false;
        }
        if (length == 0) {
            int64_t rest = available - position;
            if (data == partialMessage) {
                // Source and target lie in the same buffer and may overlap, so memcpy would not do
                // here.
                memmove(partialMessage, partialMessage + position, size_t(rest));
            } else {
                if (rest > partialCapacity) {
                    partialCapacity = rest;
                    partialMessage = static_cast<uint8_t*>(
                        MemoryManager::ReAlloc(partialMessage, size_t(partialCapacity), __FILE__, __LINE__));
                }
                memcpy(partialMessage, data + position, size_t(rest));
            }
            // Counts only the unfinished tail. With 40 bytes holding a 32-byte frame, 32 are
            // dispatched and 8 remain.
            partialHeld = rest;
            return true;
        }
        // Stops when the client is to be dropped. The messages behind this one are discarded, as
        // the held count is then cleared.
        if (!Dispatch(withServer, data + position, int32_t(length)))
            break;
        position += length;
    }
    partialHeld = 0;
    return true;
}

// Splits a message that is already complete, so nothing is carried over to a later call and the
// partial buffer is not involved.
void zySocket::ConsumeMessage(const uint8_t* bytes, int64_t size, zyServer* withServer)
{
    for (int64_t position = 0; position < size;) {
        int64_t length = NextMessage(bytes + position, size - position);
        if (length <= 0 && !withServer) {
            // A header that promises more than the message holds: the bytes are data, all of them.
            PostData(int32_t(size - position), bytes + position, false);
            return;
        }
        // A server gets an unfinished or invalid remainder as one last message. This also keeps
        // the loop advancing, since a length of 0 would never end it.
        if (length <= 0)
            length = size - position;
        if (!Dispatch(withServer, bytes + position, int32_t(length)))
            return;
        position += length;
    }
}

// False asks the caller to stop feeding messages. The flag is read after the handler returns, so
// the handler must mark this socket for dropping and not delete it.
bool zySocket::Dispatch(zyServer* withServer, const uint8_t* message, int32_t size)
{
    if (withServer) {
        withServer->HandleClientMessage(this, message, size);
        return !dropRequested;
    }
    PostData(size, message);
    return true;
}

// Removes the 12-byte header if there is one, so 32 bytes with a length word of 20 post a payload
// of 20. Passing framed as false posts the bytes untouched even when they look like a header. The
// payload points into the caller's bytes.
void zySocket::PostData(int32_t size, const uint8_t* bytes, bool framed)
{
    if (g_LaunchOptions.networkDebug) {
        g_pLogConsole->Output("RCV : ");
        Network_HexDump(bytes, size);
    }
    const uint8_t* payload = bytes;
    int32_t payloadSize = size;
    if (framed && size >= 12 && Net_ReadWord(bytes) == NET_FRAME_MAGIC &&
        Net_ReadWord(bytes + 4) == NET_FRAME_HEADER_SIZE) {
        uint32_t length = Net_ReadWord(bytes + 8);
        // The comparison is done in 64 bits, so a length word above the int32 range can't turn
        // negative and pass.
        if (int64_t(length) > int64_t(size) - 12)
            return;  // the header promises more than arrived
        payload = bytes + 12;
        payloadSize = int32_t(length);
    }
    Network_PostDataEvent(slotId, payload, payloadSize, ip, port);
}

// Stores the peer's port in otherPort and leaves port alone. On failure both ip and otherPort keep
// their values.
void zySocket::GetPeerName()
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    if (fd < 0 || getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    inet_ntop(AF_INET, &address.sin_addr, ip, sizeof ip);
    otherPort = ntohs(address.sin_port);
}

int32_t zySocket::Send(const void* bytes, int32_t size)
{
    if (fd < 0)
        return -1;
    // MSG_NOSIGNAL turns a write to a closed connection into an error result; otherwise SIGPIPE
    // would by default end the process. The count returned may be less than size.
    return int32_t(send(fd, bytes, size_t(size), ioFlags | MSG_NOSIGNAL));
}

// Builds header and payload in one buffer so that a single send carries both. The result counts
// the header too: 20 bytes sent in full return 32. The buffer only grows, and SendTo uses it as
// well.
int32_t zySocket::SendPacket(const void* bytes, int32_t size)
{
    int32_t total = size + 12;
    if (total > sendSize) {
        sendBuffer = static_cast<uint8_t*>(MemoryManager::ReAlloc(sendBuffer, size_t(total), __FILE__, __LINE__));
        sendSize = total;
    }
    Net_WriteWord(sendBuffer, NET_FRAME_MAGIC);
    Net_WriteWord(sendBuffer + 4, NET_FRAME_HEADER_SIZE);
    Net_WriteWord(sendBuffer + 8, uint32_t(size));
    if (size > 0)
        memcpy(sendBuffer + 12, bytes, size_t(size));
    if (g_LaunchOptions.networkDebug) {
        g_pLogConsole->Output("WRI : ");
        Network_HexDump(sendBuffer, total);
    }
    return Send(sendBuffer, total);
}

// Writes through the given client and not through this socket. Bytes after the first three words
// go out as zeros.
int32_t zySocket::SendDebugHeader(zySocket* client, uint32_t value)
{
    uint8_t header[NET_DEBUG_HEADER_WORD] = {};
    Net_WriteWord(header, NET_DEBUG_MAGIC);
    Net_WriteWord(header + 4, NET_DEBUG_HEADER_WORD);
    Net_WriteWord(header + 8, value);
    return client->Send(header, int32_t(sizeof header));
}

// Returns 0 when the whole datagram was sent, -2 without a descriptor or on a send error, and -3
// when fewer bytes went out. A name that can't be resolved gives the stored network error, or -1
// if there is none.
int32_t zySocket::SendToAddress(const char* name, int32_t toPort, const void* bytes, int32_t size)
{
    sockaddr_in address;
    if (!Network_Resolve(name, &address))
        return g_NetworkLastError != 0 ? g_NetworkLastError : -1;
    address.sin_port = htons(uint16_t(toPort));
    if (fd < 0)
        return -2;
    ssize_t sent = sendto(fd, bytes, size_t(size), ioFlags | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
                          sizeof address);
    if (sent < 0)
        return -2;
    return sent < size ? -3 : 0;
}

// Turns the 0 of SendToAddress into a byte count: size without the header, size + 12 with it.
// Error codes pass through unchanged.
int32_t zySocket::SendTo(const char* name, int32_t toPort, const void* bytes, int32_t size, bool withHeader)
{
    if (!withHeader) {
        int32_t rc = SendToAddress(name, toPort, bytes, size);
        return rc == 0 ? size : rc;
    }
    int32_t total = size + 12;
    if (total > sendSize) {
        sendBuffer = static_cast<uint8_t*>(MemoryManager::ReAlloc(sendBuffer, size_t(total), __FILE__, __LINE__));
        sendSize = total;
    }
    Net_WriteWord(sendBuffer, NET_FRAME_MAGIC);
    Net_WriteWord(sendBuffer + 4, NET_FRAME_HEADER_SIZE);
    Net_WriteWord(sendBuffer + 8, uint32_t(size));
    if (size > 0)
        memcpy(sendBuffer + 12, bytes, size_t(size));
    int32_t rc = SendToAddress(name, toPort, sendBuffer, total);
    return rc == 0 ? total : rc;
}

// Uses a UDP descriptor of its own, since the main one may be a TCP stream. It is opened on first
// use and kept for later calls. The bytes go out without a frame header, and the results are 0, -1
// for no socket, -2 for a failed send and -3 for a short one.
int32_t zySocket::Broadcast(int32_t toPort, const void* bytes, int32_t size)
{
    if (broadcastFd < 0) {
        broadcastFd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (broadcastFd < 0)
            return -1;
        int on = 1;
        // The system refuses to send to the broadcast address unless this option is set. A failure
        // here is only logged and then shows up as -2 from the send.
        if (setsockopt(broadcastFd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            g_pLogConsole->Output("Error setting SO_BROADCAST\n");
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(toPort));
    address.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    ssize_t sent = sendto(broadcastFd, bytes, size_t(size), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
                          sizeof address);
    if (sent < 0)
        return -2;
    return sent < size ? -3 : 0;
}

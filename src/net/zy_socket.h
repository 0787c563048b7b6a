// zySocket: one IPv4 BSD socket of the network layer — connect, handshake, reads, framing and sends.
#pragma once
#include <netinet/in.h>
#include <cstddef>
#include <cstdint>

class IBuffer;
class zyServer;

// Last resolve or connect error code.
extern int32_t g_NetworkLastError;

class zySocket {
public:
    explicit zySocket(int32_t kind);
    // An accepted descriptor; withBuffer gives it a 4096-byte receive buffer.
    zySocket(int descriptor, int32_t kind, bool withBuffer);
    ~zySocket();
    zySocket(const zySocket&) = delete;
    zySocket& operator=(const zySocket&) = delete;
    // Through the memory manager.
    static void* operator new(size_t size);
    static void operator delete(void* block);

    void AllocReceiveBuffer(int32_t size);
    void Close();
    int CreateClientSocket();
    int CreateServerSocket();
    int SetTimeouts(int32_t read, int32_t write);
    // bind and listen on the descriptor, each logging its failure.
    int Bind(const sockaddr_in* address);
    int Listen(int backlog);
    int SetLingerOff();

    // 0, or the resolver's code, -1 (refused), -5 (timed out), -6 (wait failed).
    int32_t Connect(const char* url, int32_t port);
    void ProcessConnect();

    int32_t BytesAvailable();
    // recv and recvfrom with ioFlags added; RecvFrom writes the sender's dotted address and port.
    int32_t Recv(void* bytes, int32_t size, int flags);
    int32_t RecvFrom(void* bytes, int32_t size, int flags, char* senderIp, size_t ipCapacity, int32_t* senderPort);
    // Reads waiting stream bytes into the receive buffer's start, at most n, the buffer grown to what
    // waits plus 16384 bytes; how many it holds.
    int32_t ReadAvailable(int32_t n);
    // Reads up to size bytes into the receive buffer within limitMs, servicing servers while it waits; on
    // kind 6 the first whole message the frames carry, at the buffer's start.
    int32_t SyncRead(int32_t limitMs, int32_t size);
    void ReadDatagrams();
    // False when the peer is gone, or sent a message beyond the cap.
    bool ReadStream(zyServer* server);
    // Splits bytes of the stream into messages and dispatches them; false when the stream must close.
    bool Consume(const uint8_t* bytes, int64_t size, zyServer* server);
    // On kind 6 unframes the bytes and hands each whole message to the message splitting; other kinds go
    // straight to it. False when the socket must close (a frame beyond the cap, or a refused message).
    bool DecodeWebSocket(const uint8_t* bytes, int64_t size, zyServer* server);
    // Splits one whole WebSocket message the same way, but nothing of it waits for the next message: what
    // does not form a framed message is delivered as it is.
    void ConsumeMessage(const uint8_t* bytes, int64_t size, zyServer* server);
    // Size of the next message at bytes: above 0 a whole one, 0 incomplete (held), -1 not acceptable.
    static int64_t NextMessage(const uint8_t* bytes, int64_t available);
    // framed: bytes that begin with the message header carry its payload; otherwise all are payload.
    void PostData(int32_t size, const uint8_t* bytes, bool framed = true);
    // Copies a whole message into the receive buffer's start for a synchronous reader (wsCaptured).
    void CaptureMessage(const uint8_t* bytes, int64_t size);
    void GetPeerName();

    bool CheckGreeting(int32_t limitMs, const uint8_t* bytes, int32_t size);
    bool CheckAcknowledgement(int32_t limitMs);
    bool AcknowledgementValid(const uint8_t* bytes, int32_t size);
    // 0 failed, 1 pending, 2 done.
    int32_t HandshakeStep();

    int32_t Send(const void* bytes, int32_t size);
    int32_t SendPacket(const void* bytes, int32_t size);
    // The debugger link's 44-byte header on the client: the debugger magic, the word 44, the value, then
    // zeros. What send answers (-1 without a descriptor).
    static int32_t SendDebugHeader(zySocket* client, uint32_t value);
    int32_t SendTo(const char* name, int32_t port, const void* bytes, int32_t size, bool withHeader);
    int32_t SendToAddress(const char* name, int32_t port, const void* bytes, int32_t size);
    int32_t Broadcast(int32_t port, const void* bytes, int32_t size);
    // The bytes in one binary frame, the 12-byte message header in front when withHeader is set.
    int32_t SendWebSocketFrame(const void* bytes, int32_t size, bool withHeader);
    // Sends the upgrade request naming host; false (socket closed) when it could not go out.
    bool SendWebSocketRequest(const char* host);
    // Reads what has arrived of the answer: 1 upgraded, 2 upgraded with the engine greeting that followed
    // it already answered (only with engineHandshake), 0 not whole yet, -1 failed (socket closed).
    int32_t ReadWebSocketResponse(bool engineHandshake);

    int fd = -1;
    int broadcastFd = -1;
    int32_t kind = 0;
    int32_t ioFlags = 0;
    int32_t state = 0;  // 0 new; 1 owes the handshake answer; 2 connected; 3 disconnected
    bool debuggerLink = false;
    bool connectPending = false;
    bool handshakeAfterConnect = false;
    bool engineHandshake = false;
    bool handshaking = false;
    bool reliableUdp = false;
    bool dropRequested = false;  // the server frees this client once its read returns
    int32_t handshakeState = 0;
    int64_t handshakeStart = 0;
    int64_t connectStart = 0;
    IBuffer* debuggerBuffer = nullptr;
    uint8_t* receiveBuffer = nullptr;
    int32_t receiveSize = 0;
    uint8_t* sendBuffer = nullptr;
    int32_t sendSize = 0;
    uint8_t* partialMessage = nullptr;
    int64_t partialHeld = 0;
    int64_t partialCapacity = 0;
    int32_t wsResponseHeld = 0;  // bytes of the upgrade answer in the receive buffer
    uint8_t* wsFrames = nullptr;  // bytes of a frame not yet whole, kept between reads
    int64_t wsFramesHeld = 0;
    int64_t wsFramesCapacity = 0;
    uint8_t* wsPayload = nullptr;  // a fragmented message being collected
    int64_t wsPayloadHeld = 0;
    int64_t wsPayloadCapacity = 0;
    bool wsCaptureNext = false;  // the next whole message goes to a synchronous reader, not the scripts
    int32_t wsCaptured = -1;     // size of the message captured, or -1
    bool wsOpen = false;         // upgraded, and no Close frame sent yet
    int32_t slotId = -1;
    char ip[64] = {};
    int32_t port = 0;
    int32_t otherPort = 0;
    int32_t readTimeout = 120;
    int32_t writeTimeout = 120;
    zyServer* server = nullptr;

private:
    void GrowReceiveBuffer(int32_t size);
    int32_t SyncReadFramed(int32_t limitMs, int32_t size);
    bool Dispatch(zyServer* server, const uint8_t* message, int32_t size);
};

// The IPv4 address of a name ("localhost" is 127.0.0.1 without a lookup); false when it has none.
bool Network_Resolve(const char* name, sockaddr_in* address);
// The dotted text of the name's address into text; false (and "") when it has none.
bool Network_ResolveToText(const char* name, char* text, int32_t capacity);
// Lines of sixteen bytes: offset, hex bytes, then letters and digits (others as '.').
void Network_HexDump(const uint8_t* bytes, int32_t size);

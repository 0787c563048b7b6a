// A loopback peer of the debugger link for the tests: the login, framed requests, and replies read with
// typed fields, while the test pumps the link (or another thread serves it).
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "support/net_peer.h"

// Little-endian request pieces.
std::string DebugWire_Le32(uint32_t v);
std::string DebugWire_Le64(uint64_t v);
std::string DebugWire_LeF64(double v);
// u32 n and the n bytes.
std::string DebugWire_ByteString(const std::string& bytes);
// {0xBE11C0DE, 44, 16 + payload, command} and the payload.
std::string DebugClient_Request(uint32_t command, const std::string& payload = "");

// One reply read field by field; a read past the end marks it short and yields zeros.
struct DebugReply {
    std::string bytes;
    size_t at = 0;
    bool shortRead = false;

    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return int32_t(U32()); }
    uint64_t U64();
    float F32();
    double F64();
    // u32 length with the zero, then the text; the text without its zero.
    std::string String();
    std::string Raw(size_t count);
    size_t Left() const { return at < bytes.size() ? bytes.size() - at : 0; }
};

class DebugClient {
public:
    // Connects and reads the greeting; the answer and acknowledgement follow in Login.
    bool Connect(int port, const std::function<void()>& pump);
    bool Login(const std::function<void()>& pump);
    bool Send(uint32_t command, const std::string& payload = "") { return peer.Send(DebugClient_Request(command, payload)); }
    bool SendRaw(const std::string& bytes) { return peer.Send(bytes); }
    // Exactly count bytes, pumping between reads; "" short when 5 s pass first.
    std::string ReadBytes(size_t count, const std::function<void()>& pump, int timeoutMs = 5000);
    // A whole reply {magic, length, ...}; bytes "" when none arrived in time.
    DebugReply ReadReply(const std::function<void()>& pump, int timeoutMs = 5000);
    // True when nothing arrives while pump runs `passes` times.
    bool Quiet(const std::function<void()>& pump, int passes = 20);
    bool WaitClosed(const std::function<void()>& pump, int timeoutMs = 5000);

    NetPeer peer;
    std::string greeting;

private:
    std::string m_held;
};

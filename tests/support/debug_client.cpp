// The debugger link's test peer.
#include "support/debug_client.h"

#include <poll.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>

#include "net/net_signatures.h"

std::string DebugWire_Le32(uint32_t v)
{
    std::string s(4, '\0');
    // Shifting fixes the byte order whatever the host's: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; i++)
        s[size_t(i)] = char(uint8_t(v >> (8 * i)));
    return s;
}

std::string DebugWire_Le64(uint64_t v)
{
    return DebugWire_Le32(uint32_t(v)) + DebugWire_Le32(uint32_t(v >> 32));
}

std::string DebugWire_LeF64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return DebugWire_Le64(bits);
}

std::string DebugWire_ByteString(const std::string& bytes)
{
    return DebugWire_Le32(uint32_t(bytes.size())) + bytes;
}

std::string DebugClient_Request(uint32_t command, const std::string& payload)
{
    // The third word is the length of the whole packet, its four header words included: a 4-byte
    // payload gives 20.
    return DebugWire_Le32(NET_DEBUG_MAGIC) + DebugWire_Le32(NET_DEBUG_HEADER_WORD) +
           DebugWire_Le32(uint32_t(16 + payload.size())) + DebugWire_Le32(command) + payload;
}

// The caller must have checked that at + width lies within bytes. The uint8_t cast keeps a byte
// such as 0x80 from being sign-extended over the higher bits.
static uint64_t Little(const std::string& bytes, size_t at, int width)
{
    uint64_t v = 0;
    for (int i = 0; i < width; i++)
        v |= uint64_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return v;
}

static uint64_t Field(DebugReply* r, int width)
{
    // The flag sticks: after one short read every later field gives 0 and the position stays put,
    // so a test can read a whole reply and check shortRead once at the end.
    if (r->shortRead || r->at + size_t(width) > r->bytes.size()) {
        r->shortRead = true;
        return 0;
    }
    uint64_t v = Little(r->bytes, r->at, width);
    r->at += size_t(width);
    return v;
}

uint8_t DebugReply::U8() { return uint8_t(Field(this, 1)); }
uint16_t DebugReply::U16() { return uint16_t(Field(this, 2)); }
uint32_t DebugReply::U32() { return uint32_t(Field(this, 4)); }
uint64_t DebugReply::U64() { return Field(this, 8); }

float DebugReply::F32()
{
    uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

double DebugReply::F64()
{
    uint64_t bits = U64();
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

std::string DebugReply::Raw(size_t count)
{
    if (shortRead || at + count > bytes.size()) {
        shortRead = true;
        return "";
    }
    std::string s = bytes.substr(at, count);
    at += count;
    return s;
}

std::string DebugReply::String()
{
    // The length counts the closing zero, so "abc" arrives as 4 and four bytes. A length of 0
    // gives an empty string and is no short read.
    uint32_t n = U32();
    std::string s = Raw(n);
    if (!s.empty() && s.back() == '\0')
        s.pop_back();
    else if (n > 0)
        shortRead = true; // a string field always ends with its zero
    return s;
}

std::string DebugClient::ReadBytes(size_t count, const std::function<void()>& pump, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The pump runs before each poll, so a server driven from this same thread can make progress
    // while the test waits.
    while (m_held.size() < count && std::chrono::steady_clock::now() < end) {
        if (pump)
            pump();
        pollfd watch = {peer.fd, POLLIN, 0};
        if (poll(&watch, 1, 2) != 1)
            continue;
        char chunk[65536];
        ssize_t n = recv(peer.fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            break;
        m_held.append(chunk, size_t(n));
    }
    // On a timeout or a closed connection the partial bytes stay in m_held, where a later read can
    // still use them.
    if (m_held.size() < count)
        return "";
    std::string out = m_held.substr(0, count);
    m_held.erase(0, count);
    return out;
}

bool DebugClient::Connect(int port, const std::function<void()>& pump)
{
    if (!peer.Connect(port))
        return false;
    greeting = ReadBytes(18, pump);
    // The explicit length compares all 18 bytes, even past a zero byte.
    return greeting == std::string(NET_GREETING, 18);
}

bool DebugClient::Login(const std::function<void()>& pump)
{
    if (!peer.Send(NetPeer_Answer()))
        return false;
    // Connect must have consumed the greeting first, or these 12 bytes would be taken from it.
    return ReadBytes(12, pump) == NetPeer_Acknowledgement();
}

DebugReply DebugClient::ReadReply(const std::function<void()>& pump, int timeoutMs)
{
    DebugReply reply;
    std::string head = ReadBytes(8, pump, timeoutMs);
    if (head.size() < 8)
        return reply;
    // The second word is the full length including the 8 bytes already read: 20 means 12 more. If
    // those do not arrive in time, the reply holds only the head, and reading fields beyond it
    // sets shortRead.
    uint32_t length = uint32_t(Little(head, 4, 4));
    std::string rest = length > 8 ? ReadBytes(length - 8, pump, timeoutMs) : "";
    reply.bytes = head + rest;
    return reply;
}

bool DebugClient::Quiet(const std::function<void()>& pump, int passes)
{
    for (int i = 0; i < passes; i++) {
        if (pump)
            pump();
        pollfd watch = {peer.fd, POLLIN, 0};
        // Bytes left over from an earlier read count as traffic, and so does a closed connection,
        // because poll reports that as readable too.
        if (!m_held.empty() || poll(&watch, 1, 2) == 1)
            return false;
    }
    return true;
}

bool DebugClient::WaitClosed(const std::function<void()>& pump, int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pump)
            pump();
        pollfd watch = {peer.fd, POLLIN, 0};
        if (poll(&watch, 1, 2) != 1)
            continue;
        char chunk[4096];
        ssize_t n = recv(peer.fd, chunk, sizeof chunk, 0);
        // An error counts as closed, like an orderly end. Data that arrives before it is kept for
        // later reads.
        if (n <= 0)
            return true;
        m_held.append(chunk, size_t(n));
    }
    return false;
}

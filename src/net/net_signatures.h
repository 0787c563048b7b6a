// Wire constants shared by both ends of a connection: framing, debugger packets and the handshake.
#pragma once
#include <cstdint>

constexpr uint32_t NET_FRAME_MAGIC = 0xDEADC0DEu;
constexpr uint32_t NET_FRAME_HEADER_SIZE = 12;
constexpr uint32_t NET_DEBUG_MAGIC = 0xBE11C0DEu;
constexpr uint32_t NET_DEBUG_HEADER_WORD = 44;
// A debugger packet holds at least its magic, header word, size and one word.
constexpr int64_t NET_DEBUG_MIN_SIZE = 16;

// The client answer's pair, compared by the server, and the acknowledgement's pair, compared by the client.
constexpr uint32_t NET_ANSWER_SIGNATURE_1 = 0xCAFEBABEu;
constexpr uint32_t NET_ANSWER_SIGNATURE_2 = 0xDEADB00Bu;
constexpr uint32_t NET_ACK_SIGNATURE_1 = 0xDEAFBEADu;
constexpr uint32_t NET_ACK_SIGNATURE_2 = 0xF00DBEEBu;
constexpr int32_t NET_ANSWER_SIZE = 16;
constexpr int32_t NET_ACK_SIZE = 12;

// The greeting travels with its NUL (18 bytes); the refusal without one (6 bytes).
constexpr char NET_GREETING[] = "QM:Kestra-Connect";
constexpr int32_t NET_GREETING_SIZE = 18;
constexpr char NET_REFUSAL[] = "QM:BYE";
constexpr int32_t NET_REFUSAL_SIZE = 6;

// The largest message held while it arrives, shared with the debugger link; a longer one closes the connection.
constexpr int64_t NET_MESSAGE_CAP = 64ll * 1024 * 1024;

inline uint32_t Net_ReadWord(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

inline void Net_WriteWord(uint8_t* bytes, uint32_t word)
{
    bytes[0] = uint8_t(word);
    bytes[1] = uint8_t(word >> 8);
    bytes[2] = uint8_t(word >> 16);
    bytes[3] = uint8_t(word >> 24);
}

// IBuffer: a growing byte stream of typed items; only what saved values need so far.
#pragma once
#include <climits>
#include <cstdint>

struct RValue;

enum BufferDataType : int32_t {
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_STRING = 11,
    BUFFER_TEXT = 13, // the characters without a terminator
    BUFFER_U64 = 12,
};

class IBuffer {
public:
    IBuffer() = default;
    ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // Writes one item of the type at the position and advances; type 6 stores the real as an int32.
    void Write(int32_t type, const RValue* value);
    // Reads one item into a number value (an int64 for type 12); false, with 0, past the end.
    bool Read(int32_t type, RValue* out);
    void WriteString(const char* text);
    // A BUFFER_S32 item from and to a plain integer; a read past the end gives false and 0.
    void WriteInt32(int32_t v);
    bool ReadInt32(int32_t* v);
    // count items of elementSize bytes each, copied as they are.
    void WriteBytes(const void* data, int32_t elementSize, int32_t count)
    {
        int64_t total = int64_t{elementSize} * count;
        if (total > 0 && total <= INT32_MAX)
            WriteBytes(data, static_cast<int32_t>(total));
    }
    // A BUFFER_TEXT item: length characters at the position. 0 when written, -1 when the buffer cannot
    // take them (nothing is written then).
    int32_t WriteText(const char* text, int32_t length);
    // Copies up to count bytes from the position on, advancing past them; the number copied.
    int32_t ReadRaw(void* out, int32_t count);
    // A new memory-manager copy of the text, or null past the end.
    char* ReadString();
    int32_t Remaining() const { return m_size - m_position; }

    uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_capacity = 0;
    int32_t m_position = 0;

private:
    void WriteBytes(const void* bytes, int32_t count);
    bool ReadBytes(void* bytes, int32_t count);
};

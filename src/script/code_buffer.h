// VMBuffer: the bytecode a code unit owns, the arrays its pre-decoding makes, the registry that lets
// buffers over the same bytes share them, and the growable writer. The code unit makes and deletes
// its buffer here; the pre-decoding itself (Prepare) reads the interpreter's instruction forms and is
// the interpreter's (vm/vm_buffer.h).
#pragma once
#include <cstddef>
#include <cstdint>

// The pre-decoded arrays of one block of code, shared by every buffer over the same bytes.
struct VMDecoded {
    const uint8_t* code;
    int32_t size;
    int32_t count;        // instructions
    int32_t sharers;      // buffers using these arrays
    int32_t badOffset;    // the first instruction that cannot run, -1 when the code is sound
    uint8_t* handlers;    // the handler of each instruction as its VM_HandlerAt index, plus a spare
    int32_t* map;         // instruction index per 4-byte word, -1 between instruction starts
    uint8_t* ops;         // the fast loop's form (a VMFastOp) per 4-byte word, then FAST_END
};

class VMBuffer {
public:
    VMBuffer(const uint8_t* code, int32_t size, uint16_t localCount, uint16_t argWord);
    virtual ~VMBuffer();
    VMBuffer(const VMBuffer&) = delete;
    VMBuffer& operator=(const VMBuffer&) = delete;

    static void* operator new(size_t size);
    static void operator delete(void* block);

    // Makes the handler array and offset map available; idempotent. Buffers over the same bytes share them.
    static void Prepare(VMBuffer* buffer);
    // Gives up this buffer's share of the arrays; the last sharer frees them.
    static void Free(VMBuffer* buffer);

    int32_t m_size;
    uint16_t m_localCount;
    uint16_t m_argWord;   // argument count in bits 0-12, flags in bits 13-15
    const uint8_t* m_code;
    const uint8_t* m_handlers = nullptr;
    int32_t* m_map = nullptr;
    const uint8_t* m_ops = nullptr;
    VMDecoded* m_decoded = nullptr;
};

// A bytecode writer over a block it owns, doubling as it fills.
class VMWriteBuffer : public VMBuffer {
public:
    explicit VMWriteBuffer(int32_t capacity);
    ~VMWriteBuffer() override;

    // Room for n more bytes; the code block may move, so this is for writing before Prepare only.
    void Reserve(int32_t bytes);
    void Emit(uint32_t word);
    void Emit64(uint64_t value);
    void EmitDouble(double value);
    void EmitWords(const uint32_t* words, int32_t count);

    int32_t m_capacity;
    uint8_t* m_block;
};

// Instructions of a prepared buffer, or 0.
inline int32_t VMBuffer_InstructionCount(const VMBuffer* buffer)
{
    return buffer->m_decoded ? buffer->m_decoded->count : 0;
}

// Whether the address is an instruction start of a prepared block of code.
bool VMBuffer_IsInstructionStart(const uint8_t* address);
// The arrays registered for a code pointer, or null.
VMDecoded* VMBuffer_FindDecoded(const uint8_t* code);
// Registers freshly decoded arrays for their code pointer, which has none yet.
void VMBuffer_RegisterDecoded(VMDecoded* decoded);

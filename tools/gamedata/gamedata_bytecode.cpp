// The bytecode assembler.
#include "gamedata/gamedata_bytecode.h"

#include <cstring>
#include <stdexcept>

// Builds a list of 32-bit instruction words, with branches that may name a label before its place
// is known. A label starts at -1 and gets its position from Bind; Branch notes which word waits
// for which label. Finish then fills the distances into a copy of the words, so every label used
// by a branch must be bound before that call. Most instructions are packed by Emit, some followed
// by one or two operand words.
int GDBytecode::NewLabel()
{
    m_labels.push_back(-1);
    return int(m_labels.size()) - 1;
}

void GDBytecode::Bind(int label)
{
    m_labels.at(size_t(label)) = Here();
}

// The opcode takes the top byte, then `second`, `first` and 16 low bits: 0x45 with first 5, second
// 2 and low 3 gives 0x45250003. Wider values are cut to their field.
void GDBytecode::Emit(uint32_t opcode, uint32_t first, uint32_t second, uint32_t low)
{
    m_words.push_back((opcode << 24) | ((second & 0xF) << 20) | ((first & 0xF) << 16) | (low & 0xFFFF));
}

void GDBytecode::PushD(double value)
{
    Emit(0xC0, GD_D, 0, 0);
    uint32_t w[2];
    // The bits are copied in the host's byte order, so a little-endian host puts the low half
    // first.
    std::memcpy(w, &value, 8);
    m_words.insert(m_words.end(), w, w + 2);
}

void GDBytecode::PushF(float value)
{
    Emit(0xC0, GD_F, 0, 0);
    uint32_t w;
    std::memcpy(&w, &value, 4);
    m_words.push_back(w);
}

void GDBytecode::PushI(int32_t value)
{
    Emit(0xC0, GD_I, 0, 0);
    m_words.push_back(uint32_t(value));
}

void GDBytecode::PushL(int64_t value)
{
    Emit(0xC0, GD_L, 0, 0);
    uint32_t w[2];
    std::memcpy(w, &value, 8);
    m_words.insert(m_words.end(), w, w + 2);
}

void GDBytecode::PushB(bool value)
{
    Emit(0xC0, GD_B, 0, 0);
    m_words.push_back(value ? 1 : 0);
}

void GDBytecode::PushS(int32_t stringIndex)
{
    Emit(0xC0, GD_S, 0, 0);
    m_words.push_back(uint32_t(stringIndex));
}

void GDBytecode::PushDS(int32_t debugStringIndex)
{
    Emit(0xC0, GD_DS, 0, 0);
    m_words.push_back(uint32_t(debugStringIndex));
}

void GDBytecode::PushE(int16_t value)
{
    // The value fits in the low 16 bits, so no operand word follows; -1 is stored as 0xFFFF.
    Emit(0xC0, GD_E, 0, uint16_t(value));
}

void GDBytecode::PushImmediate(int16_t value)
{
    Emit(0x84, GD_I, 0, uint16_t(value));
}

void GDBytecode::PushVar(int16_t instance, int32_t id, uint32_t refBits)
{
    Emit(0xC0, GD_V, 0, uint16_t(instance));
    // The id keeps 27 bits; `refBits` belongs in the bits above.
    m_words.push_back((uint32_t(id) & 0x07FFFFFF) | refBits);
}

void GDBytecode::PushVarShort(int16_t instance)
{
    Emit(0x80, GD_V, 0, uint16_t(instance));
}

void GDBytecode::PushLocal(int32_t id)
{
    // 0xFFF9 is -7 in 16 bits, the same instance PopLocal stores to.
    Emit(0xC1, GD_V, 0, 0xFFF9);
    m_words.push_back((uint32_t(id) & 0x07FFFFFF) | GD_REF_PLAIN);
}

void GDBytecode::PushGlobal(int32_t id)
{
    Emit(0xC2, GD_V, 0, 0xFFFB);
    m_words.push_back((uint32_t(id) & 0x07FFFFFF) | GD_REF_PLAIN);
}

void GDBytecode::PushBuiltin(int32_t row)
{
    Emit(0xC3, GD_V, 0, 0xFFFF);
    m_words.push_back((uint32_t(row) & 0x07FFFFFF) | GD_REF_PLAIN);
}

void GDBytecode::Pop(GDType first, GDType second, int16_t instance, int32_t id, uint32_t refBits)
{
    Emit(0x45, first, second, uint16_t(instance));
    m_words.push_back((uint32_t(id) & 0x07FFFFFF) | refBits);
}

void GDBytecode::PopLocal(int32_t id)
{
    Pop(GD_V, GD_V, -7, id);
}

void GDBytecode::Rotate(GDType second, int8_t depth, int8_t move)
{
    // The casts to a byte keep a negative depth from spilling into `move`: move 1 with depth 2
    // gives 0x0102.
    Emit(0x05, GD_E, second, (uint32_t(uint8_t(move)) << 8) | uint8_t(depth));
}

void GDBytecode::Popz(GDType type)
{
    Emit(0x9E, type, 0, 0);
}

void GDBytecode::Dup(GDType type, int count)
{
    // Stored as count - 1, so one item is 0. Bit 15 must stay clear, as it marks a Swap under the
    // same opcode.
    Emit(0x86, type, 0, uint32_t(count - 1) & 0x7FFF);
}

void GDBytecode::Swap(GDType type, int top, int below)
{
    // Top 1 and below 2 give 0x8000 + 0x1000 + 1 = 0x9001.
    Emit(0x86, type, 0, 0x8000 | (uint32_t(below & 0xF) << 11) | (uint32_t(top) & 0x7FF));
}

void GDBytecode::Conv(GDType from, GDType to)
{
    Emit(0x07, from, to, 0);
}

void GDBytecode::Binary(uint32_t opcode, GDType right, GDType left)
{
    Emit(opcode, right, left, 0);
}

void GDBytecode::Set(int kind, GDType right, GDType left)
{
    Emit(0x15, right, left, uint32_t(kind & 0xF) << 8);
}

void GDBytecode::Branch(uint32_t opcode, int label, uint32_t extra)
{
    // Noted before the push, so the size is the index of the branch word itself.
    m_fixups.push_back(Fixup{m_words.size(), label});
    m_words.push_back((opcode << 24) | extra);
}

void GDBytecode::B(int label) { Branch(0xB6, label, 0); }
void GDBytecode::Bt(int label) { Branch(0xB7, label, 0); }
void GDBytecode::Bf(int label) { Branch(0xB8, label, 0); }

void GDBytecode::BranchWords(uint32_t opcode, int32_t words)
{
    // The distance is given in words and no fixup is noted: -2 becomes 0x7FFFFE.
    m_words.push_back((opcode << 24) | (uint32_t(words) & 0x7FFFFF));
}

void GDBytecode::PushEnv(int popEnvLabel) { Branch(0xBA, popEnvLabel, 0); }
// Bit 23 lies outside the distance field, so Finish keeps it.
void GDBytecode::PushEnvStruct(int popEnvLabel) { Branch(0xBA, popEnvLabel, 0x800000); }
void GDBytecode::PopEnv(int bodyLabel) { Branch(0xBB, bodyLabel, 0); }

void GDBytecode::PopEnvExit()
{
    // A complete word with no label, so Finish leaves it as it is.
    m_words.push_back(0xBBF00000u);
}

void GDBytecode::Call(int32_t functionIndex, int argc)
{
    Emit(0xD9, GD_I, 0, uint32_t(argc));
    m_words.push_back(uint32_t(functionIndex));
}

void GDBytecode::CallV(int argc)
{
    Emit(0x99, GD_V, 0, uint32_t(argc));
}

void GDBytecode::Ret(GDType type) { Emit(0x9C, type, 0, 0); }
void GDBytecode::Exit(GDType type) { Emit(0x9D, type, 0, 0); }

void GDBytecode::Break(int16_t operation)
{
    Emit(0xFF, GD_E, 0xF, uint16_t(operation));
}

void GDBytecode::Word(uint32_t word)
{
    m_words.push_back(word);
}

std::vector<uint32_t> GDBytecode::Finish() const
{
    std::vector<uint32_t> words = m_words;
    for (const Fixup& f : m_fixups) {
        int32_t target = m_labels.at(size_t(f.label));
        // Still -1 from NewLabel: the branch has nowhere to go.
        if (target < 0)
            throw std::logic_error("bytecode label never bound");
        // Labels are in bytes, fixups in words: a branch at word 10 to byte 16 gives (16 - 40) / 4
        // = -6, stored as 0x7FFFFA. The distance counts from the branch itself.
        int32_t delta = (target - int32_t(4 * f.word)) / 4;
        words[f.word] = (words[f.word] & 0xFF800000u) | (uint32_t(delta) & 0x7FFFFF);
    }
    return words;
}

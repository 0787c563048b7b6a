// A bytecode assembler: one call per instruction form, labels with branch fix-ups, plain words out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Data types of the instruction words.
enum GDType : uint32_t {
    GD_D = 0, GD_F = 1, GD_I = 2, GD_L = 3, GD_B = 4, GD_V = 5, GD_S = 6, GD_DS = 7, GD_DEL = 8, GD_U = 9, GD_E = 15,
};

// Bits of a variable reference besides the id.
constexpr uint32_t GD_REF_CLEAR_FLAG = 1u << 28;
constexpr uint32_t GD_REF_INSTANCE_IN_WORD = 1u << 29;
constexpr uint32_t GD_REF_INSTANCE_ID = 1u << 30;
constexpr uint32_t GD_REF_NO_INDEX = 1u << 31;
// The usual reference: the instance in the word, no index.
constexpr uint32_t GD_REF_PLAIN = GD_REF_INSTANCE_IN_WORD | GD_REF_NO_INDEX;

class GDBytecode {
public:
    int NewLabel();
    // The label's position is the next instruction.
    void Bind(int label);
    // The byte offset of the next instruction.
    int32_t Here() const { return int32_t(4 * m_words.size()); }

    void PushD(double value);
    void PushF(float value);
    void PushI(int32_t value);
    void PushL(int64_t value);
    void PushB(bool value);
    void PushS(int32_t stringIndex);
    void PushDS(int32_t debugStringIndex);
    void PushE(int16_t value);                 // push of type 15: the word's immediate
    void PushImmediate(int16_t value);          // push.i
    // push.v of a variable: the instance in the word unless the reference says otherwise.
    void PushVar(int16_t instance, int32_t id, uint32_t refBits = GD_REF_PLAIN);
    void PushVarShort(int16_t instance);        // the operand-less form
    void PushLocal(int32_t id);
    void PushGlobal(int32_t id);
    void PushBuiltin(int32_t row);
    void Pop(GDType first, GDType second, int16_t instance, int32_t id, uint32_t refBits = GD_REF_PLAIN);
    void PopLocal(int32_t id);                  // pop.v.v to -7
    void Rotate(GDType second, int8_t depth, int8_t move);
    void Popz(GDType type);
    void Dup(GDType type, int count);
    void Swap(GDType type, int top, int below);
    void Conv(GDType from, GDType to);
    void Binary(uint32_t opcode, GDType right, GDType left);
    void Add(GDType right = GD_V, GDType left = GD_V) { Binary(0x0C, right, left); }
    void Sub(GDType right = GD_V, GDType left = GD_V) { Binary(0x0D, right, left); }
    void Mul(GDType right = GD_V, GDType left = GD_V) { Binary(0x08, right, left); }
    // set: 1 <, 2 <=, 3 ==, 4 !=, 5 >=, 6 >.
    void Set(int kind, GDType right = GD_V, GDType left = GD_V);
    void B(int label);
    void Bt(int label);
    void Bf(int label);
    // A branch by a raw word offset, for code that is meant to be wrong.
    void BranchWords(uint32_t opcode, int32_t words);
    void PushEnv(int popEnvLabel);
    void PushEnvStruct(int popEnvLabel);
    void PopEnv(int bodyLabel);
    void PopEnvExit();
    void Call(int32_t functionIndex, int argc);
    void CallV(int argc);
    void Ret(GDType type);
    void Exit(GDType type = GD_I);
    void Break(int16_t operation);
    void Word(uint32_t word);

    // The words with every branch resolved.
    std::vector<uint32_t> Finish() const;

private:
    struct Fixup {
        size_t word;
        int label;
    };
    void Emit(uint32_t opcode, uint32_t first, uint32_t second, uint32_t low);
    void Branch(uint32_t opcode, int label, uint32_t extra);
    std::vector<uint32_t> m_words;
    std::vector<int32_t> m_labels;
    std::vector<Fixup> m_fixups;
};

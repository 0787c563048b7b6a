// The forms of instruction the fast loop runs inline, as the code's pre-decoding marks each instruction.
#pragma once
#include <cstdint>

// Every form fixes what the instruction word and operand say; what only the values can tell (their
// kinds, the room on the stack) is tested when it runs, and anything unusual goes to the handler.
enum VMFastOp : uint8_t {
    FAST_HANDLER = 0,         // no inline form: the instruction's handler
    FAST_END,                 // the end of the code (the entry after the last word)
    FAST_PUSH_LOCAL,          // push.l, or push.v of a local without index
    FAST_PUSH_SELF,           // push.v of self's user variable without index
    FAST_PUSH_ARGUMENT,       // push.v of an argument of the running code
    FAST_PUSH_LOCAL_ELEMENT,  // push.v of a local array's element, the index on the stack
    FAST_PUSH_INT,            // push.i of a 32-bit operand
    FAST_PUSH_SHORT,          // push.i of the word's immediate
    FAST_PUSH_REAL,           // push.d
    FAST_POP_LOCAL,           // pop.v.v to a local without index
    FAST_POP_SELF,            // pop.v.v to self's user variable without index
    FAST_POP_LOCAL_ELEMENT,   // pop.v.v to a local array's element, the index on the stack
    FAST_ADD,                 // the plain arithmetic on d, i and v operands
    FAST_SUB,
    FAST_MUL,
    FAST_DIV,
    FAST_SET,                 // the classic comparisons on d, i and v operands
    FAST_CONV_INT_TO_VARIABLE,
    FAST_CONV_VARIABLE_TO_INT,
    FAST_BRANCH,
    FAST_BRANCH_TRUE,
    FAST_BRANCH_FALSE,
    FAST_POPZ,                // popz of a value type
    FAST_CALL_SCRIPT,         // call.i of a script named in the operand
    FAST_RET,                 // ret of a value type
    // Runs of instructions taken as one where they start; a jump into the run executes the rest singly.
    FAST_LOCAL_TEST,          // push local, push int, set (v against i), bt or bf
    FAST_LOCAL_STEP,          // push local, push int, add or sub (v with i), pop to a local
    FAST_LOCAL_INDEX,         // push local, conv v to i
    FAST_LOCAL_ARITHMETIC,    // push local, push int, add, sub or mul (v with i)
    FAST_ARITHMETIC_POP,      // the plain arithmetic, pop to a local
    FAST_STEP_BRANCH,         // a local step, then b
    FAST_LOCALS_ARITHMETIC,   // push local, push local, the plain arithmetic (v with v), maybe a pop
    FAST_ARGUMENTS_ARITHMETIC,// push argument, push argument, the same
    FAST_SELF_ARITHMETIC,     // push self's member, push self's member, the same
    FAST_LOCAL_ACCUMULATE,    // push local, a local with an int32 (as above), the plain arithmetic
                              // (v with v), pop to a local: a = b + c * k and its like
    FAST_INDEXED_PUSH,        // push local, conv v to i, push a local array's element at that index
    FAST_INDEXED_POP,         // push local, conv v to i, pop to a local array's element at that index
    FAST_OP_COUNT
};

// The form of the instruction word with its operand bytes.
VMFastOp VM_FastOpOfWord(uint32_t word, const uint8_t* operand);
// Marks the starts of the runs taken as one in the forms of a block of code (one per 4-byte word).
void VM_FuseFastOps(const uint8_t* code, int32_t size, uint8_t* ops);

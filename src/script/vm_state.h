// The interpreter's side of script/: the running state that every floor reads (the run records and
// their call frames, the current run with its self, other and statics, its locals object, the run
// flags and the running script's arguments), which the interpreter writes and whose frames it pops;
// its entry, as the code units and the script table reach it; and the bytecode buffers it pre-decodes.
#pragma once
#include <cstdint>

#include "script/code_buffer.h"

class CCode;
class CInstance;
class ZyObjectBase;
struct RValue;
struct TryRecord;

// Every frame carries this word, so a walk of the frames (the interpreter's checks, the debugger's
// call stack) can tell a frame from stray stack slots.
constexpr uint32_t VM_FRAME_MARKER = 0xAABBCCDDu;

// A script call's record on the interpreter stack, just below the callee's arguments; it keeps
// the caller's state for the return. Every slot of the stack is a 16-byte value; a frame takes
// VM_FRAME_SLOTS of them.
struct alignas(16) VMFrame {
    VMFrame* pCaller;      // the caller's frame, null below a run's entry frame
    uint32_t marker;       // VM_FRAME_MARKER
    int32_t position;      // the caller's pc
    TryRecord* pTryHead;   // the newest try record of this frame
    CInstance* pSelf;      // the caller's self and other
    CInstance* pOther;
    int32_t argCount;      // the caller's argument count
    int32_t frameWord;     // the caller's per-frame word
    RValue* pArgs;         // the caller's arguments
    RValue* pStack;        // the caller's stack position before it pushed the arguments
    CCode* pCode;          // the caller's unit
    VMBuffer* pBuffer;     // the caller's buffer; null in a run's entry frame
    ZyObjectBase* pLocals; // the caller's locals
    ZyObjectBase* pSavedPrototype; // the caller's self's prototype, when the callee has statics
    int32_t localsSupplied;        // the caller's flag
    int32_t localsOwed;            // the caller's locals were still to be made on first use
};

struct VMExec {
    CInstance* pSelf;
    // The running code unit's static object, when the unit already has one.
    ZyObjectBase* pStatics;
    VMExec* pPrev = nullptr;         // the run this one is nested in
    CInstance* pOther = nullptr;
    VMFrame* pFrame = nullptr;       // the current call frame, null when there is none
    int32_t frameDepth = 0;    // script frames above the entry frame
    RValue* pStackBase = nullptr; // the first slot of the stack block
    RValue* pStack = nullptr;     // the stack position as last saved by a handler
    int32_t position = 0;      // pc, in bytes
    int32_t instruction = 0;   // the instruction index of pc
    const int32_t* pPositionMap = nullptr; // instruction of each 4-byte word, or null
    const uint8_t* pFastOps = nullptr;     // the fast loop's form of each 4-byte word, or null
    int32_t positionMapCount = 0;
    int32_t argCount = 0;
    RValue* pArgs = nullptr;
    // Owned by the run from here on.
    VMExec* pNext = nullptr;   // the run nested inside this one
    void* pStackBlock = nullptr; // a stack-pool element, or a larger block made by growth
    int32_t stackSlots = 0;
    CCode* pCode = nullptr;
    VMBuffer* pBuffer = nullptr;
    const uint8_t* pCodeBytes = nullptr;
    int32_t codeSize = 0;
    int32_t currentInstruction = 0;
    const uint8_t* pHandlers = nullptr;
    ZyObjectBase* pLocals = nullptr;
    int32_t localsSupplied = 1;
    int32_t frameWord = 0;
    const char* pName = nullptr;
    bool aborted = false;      // an interpreter error was recorded while errors are caught
    int64_t budget = 0;        // what is left of the instruction budget
    bool budgetSpent = false;  // no try record of the run may catch the end of its budget
    bool localsOwed = false;   // the current frame gets its locals object when it first needs one
    bool checking = false;     // the run has left the fast loop for the debugger's checking loop
    ZyObjectBase* pRunLocals = nullptr; // that object, destroyed with the run
};

// Null while no bytecode runs.
extern VMExec* g_pCurrentExec;

// The current frame's locals object, made now: the run's own for its entry frame, else the frame's.
ZyObjectBase* VMState_MakeOwedLocals(VMExec* vm);

// The running code's locals object; a frame's is made on first use, so calls of code that never
// touches a local make none.
inline ZyObjectBase* VM_Locals(VMExec* vm)
{
    if (!vm->pLocals && vm->localsOwed)
        return VMState_MakeOwedLocals(vm);
    return vm->pLocals;
}

// The same for a run that may be null: a function made in running code takes these locals as its scope.
ZyObjectBase* VMState_CurrentLocals(VMExec* vm);

// Pops the current frame: its try records are freed, the callee's stack items, arguments and owned
// locals are released and the caller's state comes back. Returns the caller's stack position. A throw
// pops a run's frames down to its handler's; the interpreter, whose stack and code layout the pop
// reads, defines it.
RValue* VM_PopFrame(VMExec* exec);

// The bytecode trace ("-trace", or "Trace" in options.ini).
extern bool g_VMTrace;
// Reading a global that was never set gives undefined without a message; off unless set.
extern bool g_VMUnsetReadAllowed;
// Every run takes the checking loop, which tests the debugger's breakpoints and stepping before each
// instruction, instead of the fast loop; a debugger server, stepping or armed breakpoints also choose it.
extern bool g_VMCheckingLoop;
// Bad references in calls and variable reads are passed over ("VMBadRefsIgnore") instead of raised.
extern bool g_VMBadRefsIgnore;
// Instructions a run may take at backward branches, with-loop returns, script calls and catches
// before it is stopped; 0 for no limit (the default).
extern int64_t g_VMInstructionBudget;

// The running script's arguments, read by the builtin variables argument, argument0... and argument_count.
extern RValue* g_ArgumentValues;
extern int32_t g_ArgumentCount;
// The byte behind argument_relative; event handlers run with it clear.
extern bool g_ArgumentRelative;

// The interpreter's entry, as the code units and the script table reach it: a unit or script whose
// code is bytecode runs in the interpreter (vm/), which stands above the instances and objects its
// instructions read, while event dispatch and function calls below it run code through the units here.
// Runs the unit's bytecode with self and other. result (may be null) receives a value the code
// returns; locals may be null; args holds argc values, which receive the arguments' final values.
void VM_ExecCode(CCode* code, CInstance* self, CInstance* other, RValue* result, ZyObjectBase* locals, int argc,
                 RValue* args, ZyObjectBase* argumentsObject);

// VMExec: the state of a running bytecode execution context, its call frames, and popping a frame.
#pragma once
#include <cstdint>

class CInstance;
class CScript;
class ZyObjectBase;
struct RValue;
struct TryRecord;

// One call frame of a context. The caller's state is kept here so that popping restores it.
struct VMFrame {
    VMFrame* pCaller;      // the calling frame of the same context, null for the first
    int32_t marker;        // the frame marker the interpreter checks when returning
    TryRecord* pTryHead;   // the newest try record of this frame
    CInstance* pSelf;      // the caller's self, other and position, restored by VM_PopFrame
    CInstance* pOther;
    int32_t position;
    int32_t argCount;
    RValue* pArgs;
    RValue* pStack;
};

struct VMExec {
    CInstance* pSelf;
    // The running code unit's static object, when the unit already has one.
    ZyObjectBase* pStatics;
    VMExec* pPrev = nullptr;         // the context that started this one (nested executions)
    CInstance* pOther = nullptr;
    VMFrame* pFrame = nullptr;       // the current call frame, null when there is none
    int32_t frameDepth = 0;    // frames above the first
    RValue* pStackBase = nullptr;
    RValue* pStack = nullptr;
    int32_t position = 0;      // program position, in bytes
    int32_t instruction = 0;   // the instruction cursor for the position
    const int32_t* pPositionMap = nullptr; // instruction of each 4-byte position, or null
    int32_t positionMapCount = 0;
    int32_t argCount = 0;
    RValue* pArgs = nullptr;
};

// Null while no bytecode runs.
extern VMExec* g_pCurrentExec;

// The bytecode trace ("-trace", or "Trace" in options.ini).
extern bool g_VMTrace;

// Pops the current frame: its try records are freed and the caller's self, other, position,
// arguments and stack come back. Nothing without a frame.
void VM_PopFrame(VMExec* exec);

// Runs the script with the locals object, n arguments and the arguments object (or null).
void VM_ExecCode(CScript* script, CInstance* self, CInstance* other, RValue* out, ZyObjectBase* locals, int argc,
                 RValue* args, ZyObjectBase* arguments);

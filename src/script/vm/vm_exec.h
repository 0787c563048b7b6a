// VMExec: the state of the running bytecode; only what variable access reads so far.
#pragma once

class CInstance;
class ZyObjectBase;

struct VMExec {
    CInstance* pSelf;
    // The running code unit's static object, when the unit already has one.
    ZyObjectBase* pStatics;
};

// Null while no bytecode runs.
extern VMExec* g_pCurrentExec;

// The bytecode trace ("-trace", or "Trace" in options.ini).
extern bool g_VMTrace;

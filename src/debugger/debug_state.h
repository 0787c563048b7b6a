// The link state shared by the debugger link's own files.
#pragma once
#include <cstdint>

#include "core/debugger_link.h"
#include "vm/vm_breakpoints.h"

constexpr int32_t DEBUG_FPS_SAMPLES = 128;
constexpr int32_t DEBUG_CAPTURE_SIZE = 32768;

struct DebugLinkState {
    bool paused;
    bool quitRequested;
    bool restartPending;
    bool breakpointsReceived;
    bool consoleCapture;
    bool timingBar;
    int32_t port;
    int64_t lastPollTime;
    char announceAddress[64];
    int32_t announcePort;
    int32_t announceSocket; // -1 none
    bool announceValid;
    int64_t lastAnnounce;
    char* errorText; // a fatal error waiting in the break loop
    int32_t stepMode; // -1 not stepping
    int32_t stepLine;
    const char* stepSource;
    int32_t stepDepth;
    bool pauseRequest;
    float* fpsSamples;
    int32_t fpsCount;
    float fpsSum;
    int32_t fpsSumCount;
    char* capture;
    int32_t captureUsed;
};

extern DebugLinkState g_DebugLink;

inline void DebugLink_UpdateStepChecks()
{
    g_DebugStepChecks = g_DebugServer && (g_DebugLink.stepMode >= 0 || g_DebugLink.pauseRequest);
}

// The profiler's binary report for the debugger, after which measuring starts over.
#include "debugger/profiler_report.h"

#include "core/rvalue.h"
#include "data/buffer.h"
#include "script/profiler.h"

// Writes the collected profile as a run of typed fields, each number wrapped in a real RValue and
// stored as the buffer type asked for, and then clears the totals and the tree. The order of the
// writes is the report's layout, so a reader has to follow it exactly.
static void ProfilerReport_Write(IBuffer* buffer, int32_t type, double number)
{
    RValue value;
    value.real = number;
    value.flags = 0;
    value.kind = VALUE_REAL;
    buffer->Write(type, &value);
}

void Profiler_WriteReport(IBuffer* buffer)
{
    Profiler& p = g_Profiler;
    // An open frame or an empty profile yields a lone 0 and clears nothing, so what was measured
    // stays for a later report.
    if (!p.initialised || p.inFrame || p.frameCount == 0) {
        ProfilerReport_Write(buffer, BUFFER_S32, 0);
        return;
    }
    ProfilerReport_Write(buffer, BUFFER_S32, p.frameCount);
    ProfilerReport_Write(buffer, BUFFER_F32, double(p.totalFrameTime) / 1000.0);
    ProfilerReport_Write(buffer, BUFFER_F32, double(p.stepTotal) / 1000.0);
    ProfilerReport_Write(buffer, BUFFER_F32, double(p.totalElapsed) / 1000.0);
    ProfilerReport_Write(buffer, BUFFER_S32, p.nodeCount);
    // The count goes out regardless, so a count below 2 is followed directly by the trace flag.
    if (p.nodeCount >= 2) {
        for (int32_t i = 0; i < p.nodeCount; i++) {
            const ProfilerNode& node = p.nodes[i];
            // Folds the key's top four bits and low 28 bits into one decimal-friendly number:
            // 0x20000005 becomes 2 * 100000 + 5 = 200005.
            ProfilerReport_Write(buffer, BUFFER_U32, (node.key >> 28) * 100000u + (node.key & 0x0FFFFFFFu));
            ProfilerReport_Write(buffer, BUFFER_U32, uint32_t(node.callCount));
            ProfilerReport_Write(buffer, BUFFER_U32, uint32_t(node.totalTime));
            ProfilerReport_Write(buffer, BUFFER_S32, node.firstChild);
            ProfilerReport_Write(buffer, BUFFER_S32, node.nextSibling);
        }
    }
    if (p.keepTrace) {
        ProfilerReport_Write(buffer, BUFFER_U32, 1);
        buffer->WriteBytes(p.trace, 4, p.traceCount);
        p.traceCount = 0;
    } else {
        ProfilerReport_Write(buffer, BUFFER_U32, 0);
    }
    p.frameCount = 0;
    p.totalFrameTime = 0;
    p.totalElapsed = 0;
    p.stepTotal = 0;
    Profiler_ResetTree();
}

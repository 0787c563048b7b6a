// The debugger link's command table, the reply frame shared by the read commands, the status reply, the
// control commands and the "Debugger Thread".
#include "debugger/debug_packets.h"

#include <malloc.h>

#include <cstring>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/thread.h"
#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/size_class_pools.h"
#include "data/buffer.h"
#include "net/zy_server.h"
#include "net/zy_socket.h"
#include "os/timing.h"
#include "script/builtin_variable.h"
#include "debugger/debug_break.h"
#include "debugger/debug_game_data.h"
#include "debugger/debug_link.h"
#include "debugger/debug_reads.h"
#include "debugger/debug_records.h"
#include "debugger/debug_state.h"
#include "debugger/debug_watch.h"
#include "debugger/profiler_report.h"
#include "debugger/debug_wire.h"
#include "script/profiler.h"
#include "vm/vm_breakpoints.h"
#include "debugger/debugger_setup.h"

namespace {

// Decodes the peer's requests and answers or carries them out. ProcessDebugPacket reads the
// command word and sends read commands through one framed reply, while control commands change
// g_DebugLink, breakpoints or the restart and quit flags. Read commands append to a shared reply
// buffer, so a batch can hold several in one frame whose length is filled in last. The server is
// driven either by polling or by the thread here, which repeats the same disarm, process, arm
// sequence. s_thread is null whenever no thread exists, and start and stop both depend on that.
DebugRestartRequest s_restartRequest;
Thread* s_thread;

} // namespace

void Debug_SetRestartRequest(DebugRestartRequest request)
{
    s_restartRequest = request;
}

void Debug_SendReply(zySocket* socket, const uint8_t* bytes, int32_t size)
{
    if (socket)
        socket->Send(bytes, size);
}

// Bytes held in the pools count as in use for malloc, though they are free to the game, so they
// move from one figure to the other. With 100 bytes in use, 50 free and 30 in pools, the reply
// says 70 used and 80 free.
void Debug_GetMemoryFigures(int32_t* used, int64_t* free)
{
    struct mallinfo2 info = mallinfo2();
    uint64_t pools = MemoryManager::GetPoolBytes() + SlotPool_FreeBytes();
    uint64_t inUse = uint64_t(info.hblkhd) + uint64_t(info.uordblks);
    // The figures are unsigned, so a pool total above the in-use total gives 0 and does not wrap.
    inUse = inUse > pools ? inUse - pools : 0;
    uint64_t available = uint64_t(info.fordblks) + pools;
    // The wire carries a u32 and a u64: a figure past either is clamped rather than wrapped.
    *used = int32_t(inUse > uint64_t(INT32_MAX) ? uint64_t(INT32_MAX) : inUse);
    *free = int64_t(available > uint64_t(INT64_MAX) ? uint64_t(INT64_MAX) : available);
}

// A global builtin variable's value as an integer, 0 when it has none.
static int32_t Debug_BuiltinInt(const char* name)
{
    int32_t id = Variable_BuiltIn_Find(name);
    if (!Variable_BuiltIn_IsRow(id) || !g_BuiltinVariables.rows[id].getter)
        return 0;
    RValue value = {};
    value.kind = VALUE_UNDEFINED;
    if (!g_BuiltinVariables.rows[id].getter(nullptr, 0, &value))
        return 0;
    double number = RValue_Kind(&value) == VALUE_REAL ? value.real : 0.0;
    RValue_Release(&value);
    // A value outside the int32 range gives 0, and so does a NaN, which fails both comparisons.
    return number >= INT32_MIN && number <= INT32_MAX ? int32_t(number) : 0;
}

// Sends what Debug_SampleFrameRate gathered since the last status reply and then empties it, so
// each sample is reported once. The new format sends a count, the samples and the fps variable;
// the old one sends a single average.
static void Debug_WriteFrameRate(IBuffer* reply)
{
    DebugLinkState& d = g_DebugLink;
    if (GameData_NewFormat) {
        DebugWire_U32(reply, uint32_t(d.fpsCount));
        for (int32_t i = 0; i < d.fpsCount; i++)
            DebugWire_F32(reply, d.fpsSamples[i]);
        DebugWire_I32(reply, Debug_BuiltinInt("fps"));
        d.fpsCount = 0;
        return;
    }
    // No frame counted since the last reply: an average of nothing is sent as 0.
    int32_t average = d.fpsSumCount > 0 ? int32_t(d.fpsSum / float(d.fpsSumCount)) : 0;
    DebugWire_I32(reply, average);
    d.fpsSum = 0.0f;
    d.fpsSumCount = 0;
}

// The peer reads these fields by position, so their order is part of the protocol: paused flag,
// echoed word, frame rate, memory, messages (new format only), console text, profiler report.
void Debug_WriteStatus(DebugReader* request, IBuffer* reply)
{
    DebugLinkState& d = g_DebugLink;
    uint32_t echo = DebugRead_U32(request);
    int32_t flags = DebugRead_I32(request);
    DebugWire_U32(reply, d.paused ? 1 : 0);
    DebugWire_U32(reply, echo);
    Debug_WriteFrameRate(reply);

    int32_t used;
    int64_t free;
    Debug_GetMemoryFigures(&used, &free);
    zyServer* sockets = g_DebugServer ? g_DebugServer->server : nullptr;
    // The link's own buffers are taken off the used figure, so that attaching a debugger does not
    // make the game look larger. The result is held at 0 or above.
    int64_t own = int64_t(reply->m_size) + (sockets ? sockets->receiveSize : 0) + (d.capture ? DEBUG_CAPTURE_SIZE : 0);
    int64_t reported = int64_t(used) - own;
    DebugWire_U32(reply, uint32_t(reported > 0 ? reported : 0));
    DebugWire_U64(reply, uint64_t(free));

    if (GameData_NewFormat) {
        DebugMessageQueue& q = g_DebugMessages;
        DebugWire_U16(reply, uint16_t(q.count));
        for (int32_t i = 0; i < q.count; i++) {
            DebugWire_U16(reply, uint16_t(q.records[i].kind));
            DebugWire_String(reply, q.records[i].text);
        }
        // The queue is emptied once its records are in the reply, so the next status carries only
        // newer messages.
        DebugMessages_Clear();
    }
    Debug_WriteConsoleText(reply);

    // Bit 0 of the flags turns the profiler on and bit 1 turns the timing bar off: flags 1 gives
    // both on, flags 2 gives both off. The profiler is switched before its report is written.
    Profiler_SetEnabled((flags & 1) != 0);
    d.timingBar = (flags & 2) == 0;
    Profiler_WriteReport(reply);
}

void Debug_WriteConsoleText(IBuffer* reply)
{
    DebugLinkState& d = g_DebugLink;
    if (!d.capture) {
        DebugWire_String(reply, "");
        return;
    }
    // The length field counts the terminator: five captured characters are sent as 6, the five
    // bytes and a zero.
    DebugWire_U32(reply, uint32_t(d.captureUsed + 1));
    DebugWire_Bytes(reply, d.capture, d.captureUsed);
    DebugWire_U8(reply, 0);
    d.captureUsed = 0;
    d.capture[0] = '\0';
}

// Appends one command's payload to the open reply and advances the request reader past its
// arguments, which is what lets batch items follow one another.
static void Debug_ReadCommand(uint32_t command, IBuffer* reply, DebugReader* request, int32_t wrapper)
{
    switch (command) {
    case DEBUG_CMD_STATUS: Debug_WriteStatus(request, reply); break;
    case DEBUG_CMD_INSTANCES: Debug_WriteInstances(request, reply); break;
    case DEBUG_CMD_STRUCTS: Debug_WriteStructs(request, reply); break;
    case DEBUG_CMD_WATCHES: Debug_EvaluateWatches(request, reply); break;
    case DEBUG_CMD_PAUSED_UPDATE: Debug_WritePausedUpdate(request, reply); break;
    case DEBUG_CMD_ARRAYS: Debug_WriteArrays(request, reply); break;
    case DEBUG_CMD_DATA_STRUCTURES: Debug_SendDsContents(request, reply); break;
    // Reached only from a batch; a no-op sent alone is answered by Debug_SendNoOpReply.
    case DEBUG_CMD_NO_OP: DebugWire_U32(reply, 0xFFFFFFFFu); break;
    case DEBUG_CMD_BUFFERS: Debug_WriteBuffers(request, reply, wrapper); break;
    case DEBUG_CMD_SET_DS_ELEMENT: Debug_SetDsElement(request, reply); break;
    case DEBUG_CMD_SURFACE_PIXELS: Debug_WriteSurfacePixels(request, reply); break;
    default: g_pLogConsole->Output("Debug_ReadCommand: unknown command %d\n", int32_t(command)); break;
    }
}

static void Debug_AnswerReadCommand(uint32_t command, zySocket* socket, IBuffer* reply, const uint8_t* bytes,
                                    int32_t size)
{
    // The request takes a table entry for its duration, so a buffer read can tell it from the game's own.
    int32_t wrapper = Buffer_CreateFromData(const_cast<uint8_t*>(bytes), size, false, BUFFER_FIXED, 1);
    reply->m_position = 0;
    DebugWire_U32(reply, DEBUG_REPLY_MAGIC);
    // Holds the place of the frame length at offset 4, patched when the payload is complete.
    DebugWire_U32(reply, 0);
    DebugWire_U32(reply, command);
    DebugReader request = DebugReader_Make(bytes, size, DEBUG_REQUEST_HEADER);
    if (command == DEBUG_CMD_BATCH) {
        int32_t count = DebugRead_I32(&request);
        int32_t countAt = reply->m_position;
        DebugWire_U32(reply, uint32_t(count));
        int32_t done = 0;
        // A count that runs past the request stops at its end.
        for (int32_t i = 0; i < count && !DebugRead_AtEnd(&request); i++, done++) {
            uint32_t item = DebugRead_U32(&request);
            DebugWire_U32(reply, item);
            Debug_ReadCommand(item, reply, &request, wrapper);
        }
        // The peer must see the number of items really answered: a count of 5 in a request that
        // ends after two items is patched to 2, and a negative count to 0.
        if (done != count)
            DebugWire_PatchU32(reply, countAt, uint32_t(done));
    } else {
        Debug_ReadCommand(command, reply, &request, wrapper);
    }
    int32_t length = reply->m_position;
    // The length covers the whole frame, including the 12 bytes of magic, length and command.
    DebugWire_PatchU32(reply, 4, uint32_t(length));
    Debug_SendReply(socket, reply->m_data, length);
    Buffer_Free(wrapper);
}

void Debug_Restart()
{
    DebugLinkState& d = g_DebugLink;
    d.restartPending = true;
    VM_Breakpoints_Disarm();
    // The pass that delivered this command arms breakpoints again when it ends. The flag stays up
    // until Debug_RearmAfterRestart lowers it.
    g_VMBreakpointRearmSuppressed = true;
    if (s_restartRequest)
        s_restartRequest();
    // A paused game is released so that it can go on to the restart.
    if (d.paused)
        Debug_SetPaused(false);
}

void Debug_Quit()
{
    // Only a flag: Debug_Poll deletes the server later, when the peer has disconnected.
    g_DebugLink.quitRequested = true;
    g_pLogConsole->Output("Got Debugger quit command\n");
}

void Debug_SendNoOpReply(zySocket* socket)
{
    uint8_t noop[16];
    uint32_t words[4] = {DEBUG_REPLY_MAGIC, 16, DEBUG_CMD_NO_OP, 0xFFFFFFFFu};
    // Shifting writes the low byte first whatever the host's byte order; the length 16 becomes 10
    // 00 00 00 in hex.
    for (int32_t i = 0; i < 4; i++)
        for (int32_t b = 0; b < 4; b++)
            noop[i * 4 + b] = uint8_t(words[i] >> (8 * b));
    Debug_SendReply(socket, noop, 16);
}

void ProcessDebugPacket(zySocket* socket, IBuffer* reply, const uint8_t* bytes, int32_t size)
{
    // With at least 16 bytes present, the command word at offset 12 can be read in full.
    if (!bytes || size < DEBUG_REQUEST_HEADER || !reply)
        return;
    DebugReader request = DebugReader_Make(bytes, size, 12);
    uint32_t command = DebugRead_U32(&request);
    switch (command) {
    case DEBUG_CMD_STATUS:
    case DEBUG_CMD_INSTANCES:
    case DEBUG_CMD_STRUCTS:
    case DEBUG_CMD_WATCHES:
    case DEBUG_CMD_PAUSED_UPDATE:
    case DEBUG_CMD_ARRAYS:
    case DEBUG_CMD_DATA_STRUCTURES:
    case DEBUG_CMD_BUFFERS:
    case DEBUG_CMD_SET_DS_ELEMENT:
    case DEBUG_CMD_SURFACE_PIXELS:
    case DEBUG_CMD_BATCH:
        Debug_AnswerReadCommand(command, socket, reply, bytes, size);
        break;
    case DEBUG_CMD_GAME_DATA:
        Debug_SendGameData(socket, reply);
        break;
    case DEBUG_CMD_PAUSE:
        // Has the same effect as Debug_SetPaused(true).
        Profiler_SetPaused(true);
        g_DebugLink.paused = true;
        g_DebugLink.stepLine = -1;
        g_DebugLink.stepSource = nullptr;
        break;
    case DEBUG_CMD_RUN:
        Debug_SetPaused(false);
        break;
    case DEBUG_CMD_STEP:
        // The reader now stands at offset 16, the first payload word, which holds the step mode.
        Debug_Step(DebugRead_I32(&request));
        break;
    case DEBUG_CMD_BREAKPOINTS:
        Debug_SetBreakpoints(bytes, size);
        break;
    case DEBUG_CMD_RESTART:
        Debug_Restart();
        break;
    case DEBUG_CMD_NO_OP:
        Debug_SendNoOpReply(socket);
        break;
    case DEBUG_CMD_QUIT:
        Debug_Quit();
        break;
    case DEBUG_CMD_DEBUG_INFO:
        Debug_SendZyDebug(socket, reply);
        break;
    default:
        g_pLogConsole->Output("ProcessDebugPacket called with unknown command %d\n", int32_t(command));
        break;
    }
}

static void* Debug_ThreadBody(Thread* thread)
{
    for (;;) {
        if (DbgServer* server = Debug_Server()) {
            // A breakpoint removed here must not leave its word in the code.
            VM_Breakpoints_Disarm();
            server->Process();
            VM_Breakpoints_Arm();
        }
        // The stop flag is read under stopLock, and the lock is released before the sleep. A stop
        // request is seen after the current pass, or after a sleep of 16 ms and one more pass.
        thread->stopLock->Lock();
        bool stop = Thread::StopRequested(thread);
        thread->stopLock->Unlock();
        if (stop)
            break;
        Thread_Sleep(16);
    }
    return nullptr;
}

void Debug_StartThread()
{
    // The profiler is paused even when no thread gets started; Debug_StopThread resumes it in
    // either case.
    Profiler_SetPaused(true);
    if (s_thread || !Debug_Server())
        return;
    g_DebugLink.pauseRequest = false;
    s_thread = new (MemoryManager::Alloc(sizeof(Thread), __FILE__, __LINE__, true)) Thread();
    // The lock must exist before Thread::Start, since the body takes it on its first round. Both
    // objects are built in MemoryManager blocks, so they are torn down by an explicit destructor
    // call and Free.
    s_thread->stopLock = new (MemoryManager::Alloc(sizeof(Mutex), __FILE__, __LINE__, false)) Mutex("TermMutex");
    if (!Thread::Start(s_thread, Debug_ThreadBody, nullptr, "Debugger Thread", false)) {
        s_thread->stopLock->~Mutex();
        MemoryManager::Free(s_thread->stopLock);
        s_thread->~Thread();
        MemoryManager::Free(s_thread);
        // Null again after a failed start, so a later call can try once more.
        s_thread = nullptr;
    }
}

void Debug_StopThread()
{
    // The thread may still pause or resume the profiler until it has ended; the profiler is resumed
    // after the join.
    if (s_thread) {
        Thread::RequestStop(s_thread);
        // The thread uses stopLock until it ends, so the join has to come before the lock is
        // destroyed.
        Thread::Join(s_thread);
        s_thread->stopLock->~Mutex();
        MemoryManager::Free(s_thread->stopLock);
        s_thread->~Thread();
        MemoryManager::Free(s_thread);
        s_thread = nullptr;
    }
    Profiler_SetPaused(false);
}

// 64 MiB in 1,024 raw sends of 64 KiB from a script socket to a raw server's client in the same
// process, received by the network pass into data maps that an empty native handler sees, against the
// same bytes over a plain loopback pair with send and recv into one 64 KiB buffer.
#include <benchmark/benchmark.h>

#include "bench_values.h"
#include "handler_world.h"
#include "ratio_reporter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/rvalue.h"
#include "core/string_record.h"
#include "data/buffer.h"
#include "instance/instance.h"
#include "data/async_post.h"
#include "runner/async_pass.h"
#include "net/network_builtins.h"
#include "net/socket_table.h"
#include "net/net_setup.h"
#include "net/zy_server.h"
#include "net/zy_socket.h"

namespace {

constexpr int32_t kChunk = 65536;
constexpr int32_t kSends = 1024;

// Takes the arguments by value and releases every one after the call, so a string made by Text can
// be passed straight in and the caller has nothing to clean up. The answer is read from the real
// member, so this suits only built-ins that return a number.
double CallBuiltin(void (*builtin)(RValue&, CInstance*, CInstance*, int, RValue*), std::vector<RValue> args)
{
    RValue result = Bench_Number(0);
    builtin(result, nullptr, nullptr, int(args.size()), args.data());
    for (RValue& arg : args)
        RValue_Release(&arg);
    return result.real;
}

// Makes a string value that the receiver has to release; CallBuiltin does that for its arguments.
// The flags are cleared by hand because a local RValue starts with indeterminate members.
RValue Text(const char* text)
{
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}

// Sets up the server, the client socket and the connection once, untimed, then times only the
// sends and the passes that take the bytes in.
void BM_ScriptSocketToServer(benchmark::State& state)
{
    // One instance handling event 68 through an empty compiled function.
    static HandlerWorld world("network_handler", "obj_network", ASYNC_EVENT_NETWORKING);
    // The number returned is an index into g_SocketSlots, which is how the server's own port is
    // looked up below instead of being fixed here.
    int32_t server =
        int32_t(CallBuiltin(F_NetworkCreateServerRaw, {Bench_Number(0), Bench_Number(0), Bench_Number(1)}));
    int32_t socket = int32_t(CallBuiltin(F_NetworkCreateSocket, {Bench_Number(0)}));
    int port = g_SocketSlots[server].server->ownSocket->port;
    CallBuiltin(F_NetworkConnectRaw, {Bench_Number(socket), Text("127.0.0.1"), Bench_Number(port)});
    // The server's end of the connection shows up in the socket table only as the passes run, so
    // they are repeated until some slot is marked as an accepted client.
    int32_t client = -1;
    while (client < 0) {
        Network_ProcessSockets();
        Async_ProcessRequests();
        for (int32_t slot = 0; slot < SOCKET_TABLE_SIZE; slot++)
            if (g_SocketSlots[slot].acceptedClient)
                client = slot;
    }
    // This is the server's end, so its BytesAvailable tells how much of a send is still unread.
    zySocket* receiver = g_SocketSlots[client].socket;
    // The buffer is exactly one chunk long and filled before timing starts, so the loop pays for
    // no filling.
    int32_t buffer = Buffer_New(kChunk, BUFFER_FIXED, 1);
    memset(Buffer_Get(buffer)->m_data, 0x5A, kChunk);
    RValue args[3] = {Bench_Number(socket), Bench_Number(buffer), Bench_Number(kChunk)};
    for (auto _ : state) {
        for (int32_t i = 0; i < kSends; i++) {
            RValue result = Bench_Number(0);
            F_NetworkSendRaw(result, nullptr, nullptr, 3, args);
            // Loopback queues the bytes at the receiver as the send returns; the passes take them all.
            do {
                // The passes run at least once per send and go on until the receiver is drained,
                // so the next send starts with nothing left over from the last.
                Network_ProcessSockets();
                Async_ProcessRequests();
            } while (receiver->BytesAvailable() > 0);
        }
    }
    // One iteration moves 65536 * 1024 = 67,108,864 bytes, the same as in the plain pair, so the
    // two rates compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t(kChunk) * kSends);
    Buffer_Free(buffer);
    Network_Shutdown();
}
BENCHMARK(BM_ScriptSocketToServer)->Unit(benchmark::kMillisecond);

void BM_PlainLoopbackPair(benchmark::State& state)
{
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind picks a free one and getsockname writes it
    // back into the same struct for connect to use.
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 1);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    int sender = socket(AF_INET, SOCK_STREAM, 0);
    // One thread can connect before it accepts because the kernel completes the handshake against
    // the listening socket's backlog; listen must therefore come first.
    connect(sender, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int receiver = accept(listener, nullptr, nullptr);
    std::vector<uint8_t> out(kChunk, 0x5A);
    std::vector<uint8_t> in(kChunk);
    for (auto _ : state) {
        for (int32_t i = 0; i < kSends; i++) {
            send(sender, out.data(), out.size(), 0);
            // TCP keeps no message bounds, so a recv may return part of a chunk, and the loop adds
            // up the counts until 65536 bytes are in. Each recv writes from the start of the
            // buffer again, since only the number of bytes matters.
            size_t got = 0;
            while (got < size_t(kChunk)) {
                ssize_t n = recv(receiver, in.data(), in.size(), 0);
                if (n <= 0)
                    break;
                got += size_t(n);
            }
            benchmark::DoNotOptimize(in.data());
        }
    }
    state.SetBytesProcessed(state.iterations() * int64_t(kChunk) * kSends);
    close(sender);
    close(receiver);
    close(listener);
}
BENCHMARK(BM_PlainLoopbackPair)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The names are those BENCHMARK registers, which are the function names, so renaming a
    // function means changing its string here.
    const RatioTarget targets[] = {
        {"BM_ScriptSocketToServer", "BM_PlainLoopbackPair", 1.2},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}

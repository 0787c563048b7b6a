// Framed packets to a handshake server in another process and back.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/net_fixture.h"

// POSIX leaves this declaration to the program; it hands the parent's environment to the child.
extern char** environ;

using SocketProcess = NetFixture;

TEST_F(SocketProcess, EchoPeerAnswersEachPacket)
{
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stderr becomes the pipe's write end, and that is where the port line is read
    // from; its stdout is thrown away.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char path[] = NET_ECHO_PEER;
    char* argv[] = {path, nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, path, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own write end, or read would not report end of file when the
    // child exits early.
    close(pipeFds[1]);

    std::string line;
    // At most 1,000 looks of up to 10 ms each: the bound grows with the machine's load.
    for (int look = 0; look < 1000 && line.find('\n') == std::string::npos; look++) {
        pollfd watch = {pipeFds[0], POLLIN, 0};
        // A timeout or an interrupted poll just uses up one look and tries again.
        if (poll(&watch, 1, 10) != 1)
            continue;
        char chunk[64];
        ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
        if (n <= 0)
            break;
        // A read may return part of the line, so chunks are gathered until a newline arrives.
        line.append(chunk, size_t(n));
    }
    int port = 0;
    // If the line does not match, port stays 0 and the assertion prints what was received.
    sscanf(line.c_str(), "PORT %d", &port);
    ASSERT_GT(port, 0) << line;

    int32_t socket = int32_t(Call(F_NetworkCreateSocket, {0}));
    EXPECT_EQ(Call(F_NetworkConnect, {socket, "127.0.0.1", port}), 0);
    std::vector<std::string> sent = {"one", Payload(3000, 1), "three"};
    for (const std::string& payload : sent) {
        int32_t buffer = NewBuffer(payload);
        // The return value counts the 12 bytes of framing, so "one" gives 15.
        EXPECT_EQ(Call(F_NetworkSendPacket, {socket, buffer, int32_t(payload.size())}), double(payload.size() + 12));
        Buffer_Free(buffer);
    }
    EXPECT_TRUE(Pump([] { return HasMaps("3", 3); }));
    // Equality also proves that packet boundaries and order survive the stream, including the
    // 3000-byte payload.
    EXPECT_EQ(s_payloads, sent);
    for (const MapEntries& map : Maps("3"))
        EXPECT_EQ(map.at("id"), std::to_string(socket));

    // Leaving ends the peer; it is stopped after a bounded wait otherwise.
    Call(F_NetworkDestroy, {socket});
    int status = -1;
    // With WNOHANG, waitpid returns 0 while the child still runs, so 2000 sleeps of 5 ms allow it
    // about 10 s to leave.
    for (int look = 0; waitpid(pid, &status, WNOHANG) == 0; look++) {
        if (look == 2000) {
            kill(pid, SIGKILL);
            // Reaps the killed child; its status then shows a signal and not an exit, so the last
            // expectation fails.
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    close(pipeFds[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Loopback peers over plain POSIX sockets for the network tests: listeners and clients whose answers
// can be scripted on a thread of their own, and writes split into parts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The bytes of one framed message {0xDEADC0DE, 12, n} + payload.
std::string NetPeer_Frame(const std::string& payload);
// The handshake's client answer and server acknowledgement.
std::string NetPeer_Answer();
std::string NetPeer_Acknowledgement();

class NetPeer {
public:
    NetPeer() = default;
    ~NetPeer();
    NetPeer(const NetPeer&) = delete;
    NetPeer& operator=(const NetPeer&) = delete;

    // A TCP listener on 127.0.0.1 at a port of the system's choosing.
    bool Listen(int backlog = 5);
    // A UDP socket bound on 127.0.0.1 at a port of the system's choosing.
    bool BindUdp();
    int Port() const { return m_port; }
    // The port of the connected socket's own end.
    int LocalPort() const;
    bool Accept(int timeoutMs);
    bool Connect(int port);
    // Every byte, in as many send calls as it takes.
    bool Send(const std::string& bytes);
    bool SendTo(int port, const std::string& bytes);
    // Exactly count bytes, or what arrived before the time ran out or the peer closed.
    std::string Read(size_t count, int timeoutMs);
    // A datagram, or "" after the time ran out.
    std::string ReadDatagram(int timeoutMs, int* fromPort = nullptr);
    // True once the other end has closed the connection.
    bool WaitClosed(int timeoutMs);
    void Close();

    // Runs the script on the peer's thread; Join waits for it.
    void Run(std::function<void(NetPeer&)> script);
    void Join();

    int listenFd = -1;
    int fd = -1;

private:
    int m_port = 0;
    std::thread m_thread;
};

// Runs pass between every part written by writer; each part is sent whole.
void NetPeer_SendSplit(NetPeer& peer, const std::vector<std::string>& parts, const std::function<void()>& pass);

// Loopback peers over plain POSIX sockets for the network tests.
#include "support/net_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/net_signatures.h"

namespace {
// Plays the far end of a connection for the network tests, using blocking loopback sockets whose
// waits are bounded by poll. Listen and Accept, Connect, or BindUdp put a socket in fd, and the
// send and read methods then work on it. Run moves such a sequence to a thread that shares the
// object's descriptors with the caller, so Join comes before they are closed. The free functions
// build the protocol's byte strings from words and write a message in separate pieces.
std::string Words(std::initializer_list<uint32_t> words)
{
    std::string bytes;
    for (uint32_t word : words) {
        uint8_t raw[4];
        Net_WriteWord(raw, word);
        bytes.append(reinterpret_cast<char*>(raw), 4);
    }
    return bytes;
}

sockaddr_in Loopback(int port)
{
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int BoundPort(int fd)
{
    sockaddr_in address = {};
    socklen_t length = sizeof address;
    // After a bind to port 0 this is how the number the system picked becomes known.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}
} // namespace

std::string NetPeer_Frame(const std::string& payload)
{
    // The length word counts the payload alone: "hello" gives 5 there, and 17 bytes in all with
    // the three header words.
    return Words({NET_FRAME_MAGIC, NET_FRAME_HEADER_SIZE, uint32_t(payload.size())}) + payload;
}

std::string NetPeer_Answer()
{
    return Words({NET_ANSWER_SIGNATURE_1, NET_ANSWER_SIGNATURE_2, uint32_t(NET_ANSWER_SIZE), 0});
}

std::string NetPeer_Acknowledgement()
{
    return Words({NET_ACK_SIGNATURE_1, NET_ACK_SIGNATURE_2, uint32_t(NET_ACK_SIZE)});
}

NetPeer::~NetPeer()
{
    // The script may still be using the descriptors, and destroying a thread that was not joined
    // would end the process.
    Join();
    Close();
}

bool NetPeer::Listen(int backlog)
{
    listenFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd, backlog) != 0)
        return false;
    m_port = BoundPort(listenFd);
    return true;
}

bool NetPeer::BindUdp()
{
    fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = Loopback(0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return false;
    m_port = BoundPort(fd);
    return true;
}

int NetPeer::LocalPort() const
{
    return fd >= 0 ? BoundPort(fd) : 0;
}

bool NetPeer::Accept(int timeoutMs)
{
    pollfd watch = {listenFd, POLLIN, 0};
    // Polling first bounds the wait, as accept on this blocking socket would wait without limit.
    // On a timeout fd stays as it was.
    if (poll(&watch, 1, timeoutMs) != 1)
        return false;
    fd = accept(listenFd, nullptr, nullptr);
    return fd >= 0;
}

bool NetPeer::Connect(int port)
{
    fd = socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    // Without this, the system may hold back a small write and merge it with the next, which would
    // undo the splitting in NetPeer_SendSplit.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    sockaddr_in address = Loopback(port);
    return fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool NetPeer::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL turns
        // a write to a closed connection into an error return instead of a signal that ends the
        // process.
        ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

bool NetPeer::SendTo(int port, const std::string& bytes)
{
    sockaddr_in address = Loopback(port);
    return sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address) ==
           ssize_t(bytes.size());
}

std::string NetPeer::Read(size_t count, int timeoutMs)
{
    std::string bytes;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
        pollfd watch = {fd, POLLIN, 0};
        // Slices of 5 ms bring the loop back to check the deadline while nothing arrives.
        if (poll(&watch, 1, 5) != 1)
            continue;
        char chunk[65536];
        // Never asks for more than is still missing, so later bytes stay in the socket for the
        // next Read. For a count of 70000 the first request is 65536; if that is filled, the next
        // is 4464.
        size_t want = count - bytes.size() < sizeof chunk ? count - bytes.size() : sizeof chunk;
        ssize_t n = recv(fd, chunk, want, 0);
        if (n <= 0)
            break;
        bytes.append(chunk, size_t(n));
    }
    return bytes;
}

std::string NetPeer::ReadDatagram(int timeoutMs, int* fromPort)
{
    pollfd watch = {fd, POLLIN, 0};
    if (poll(&watch, 1, timeoutMs) != 1)
        return "";
    // Larger than any UDP payload over IPv4, so a datagram is not cut short.
    char chunk[65536];
    sockaddr_in from = {};
    socklen_t length = sizeof from;
    ssize_t n = recvfrom(fd, chunk, sizeof chunk, 0, reinterpret_cast<sockaddr*>(&from), &length);
    // Reached only after poll reported something; on a timeout the caller's value is unchanged.
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    return n > 0 ? std::string(chunk, size_t(n)) : "";
}

bool NetPeer::WaitClosed(int timeoutMs)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        pollfd watch = {fd, POLLIN, 0};
        if (poll(&watch, 1, 5) != 1)
            continue;
        char chunk[256];
        ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        // Data still arriving is read and dropped until recv reports the end. An error such as a
        // reset counts as closed too.
        if (n == 0 || (n < 0 && errno != EAGAIN))
            return true;
    }
    return false;
}

void NetPeer::Close()
{
    if (fd >= 0)
        close(fd);
    if (listenFd >= 0)
        close(listenFd);
    // Resetting both makes a second Close, such as the destructor's, do nothing instead of closing
    // a number the system may have given out again.
    fd = listenFd = -1;
}

void NetPeer::Run(std::function<void(NetPeer&)> script)
{
    // Assigning over a thread that is still joinable would end the process, so a previous script
    // is waited for first.
    Join();
    m_thread = std::thread([this, script = std::move(script)] { script(*this); });
}

void NetPeer::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void NetPeer_SendSplit(NetPeer& peer, const std::vector<std::string>& parts, const std::function<void()>& pass)
{
    for (size_t i = 0; i < parts.size(); i++) {
        peer.Send(parts[i]);
        // No pass follows the last part: three parts give two passes, and the caller handles what
        // arrives last.
        if (i + 1 < parts.size()) {
            // Both parts must reach the receiver separately: the pass runs once the first has arrived.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            pass();
        }
    }
}

// The loopback HTTP server: accept thread, one thread per connection, the canned replies.
#include "support/loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

// Runs a small HTTP/1.1 server inside the test process. The constructor binds the listener and
// starts AcceptLoop, which gives each accepted socket a thread in Serve; Serve reads a request,
// logs it, lets Answer pick the reply by path, then closes or waits for the next request. The
// threads share this state: lock guards the counters, the request log, the canned replies and the
// keep-alive settings, while stop is atomic and listener and port are set before the accept thread
// starts. Waits run in short steps, so the destructor can set stop, join the threads and then free
// the state.
struct LoopbackHttpServerState {
    int listener = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::thread acceptThread;
    mutable std::mutex lock;
    // Finished threads stay here until the destructor joins them.
    std::vector<std::thread> connections;
    std::vector<LoopbackRequest> requests;
    // Raised by AcceptLoop and lowered by Connection::Release; most keeps its peak.
    int32_t open = 0;
    int32_t most = 0;
    int32_t count = 0;
    // Replies set by the test, by path: status and body.
    std::vector<std::pair<std::string, std::pair<int, std::string>>> canned;
    bool keepAlive = false;
    int32_t resetAfter = 0;
};

std::string LoopbackRequest::Header(const std::string& name) const
{
    // Headers are kept in arrival order with duplicates, so the first match is the first one sent.
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return "";
}

bool LoopbackRequest::HasHeader(const std::string& name) const
{
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
            return true;
    return false;
}

namespace {

// Waits for the socket to be readable, giving up when the server stops.
bool WaitReadable(LoopbackHttpServerState* state, int fd)
{
    while (!state->stop.load()) {
        pollfd p{fd, POLLIN, 0};
        // The 20 ms timeout bounds how long a silent client can delay the stop check. A hang-up
        // also makes poll return above 0, and the caller's recv then reports it.
        int ready = poll(&p, 1, 20);
        if (ready > 0)
            return true;
        if (ready < 0)
            return false;
    }
    return false;
}

bool SendAll(int fd, const char* bytes, size_t length)
{
    while (length > 0) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
        // has gone into an error return; SIGPIPE would end the whole test process.
        ssize_t sent = send(fd, bytes, length, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        bytes += sent;
        length -= static_cast<size_t>(sent);
    }
    return true;
}

bool SendText(int fd, const std::string& text)
{
    return SendAll(fd, text.data(), text.size());
}

// Reads one request: head, then a Content-Length body (answering "Expect: 100-continue").
bool ReadRequest(LoopbackHttpServerState* state, int fd, LoopbackRequest* request)
{
    std::string data;
    char chunk[65536];
    size_t headEnd;
    // The head can arrive in several pieces, and the last piece can already carry the start of the
    // body, which is kept in rest.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        if (!WaitReadable(state, fd))
            return false;
        ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        data.append(chunk, static_cast<size_t>(got));
    }
    std::string head = data.substr(0, headEnd);
    std::string rest = data.substr(headEnd + 4);
    size_t lineEnd = head.find("\r\n");
    std::string first = head.substr(0, lineEnd);
    size_t space = first.find(' ');
    request->method = first.substr(0, space);
    // For "GET /hello HTTP/1.1" the spaces are at 3 and 10, so the path is the 10 - 3 - 1 = 6
    // characters from index 4.
    request->path = first.substr(space + 1, first.find(' ', space + 1) - space - 1);
    // lineEnd is the end of the line before the one to parse. It becomes npos once the last header
    // has been taken, which ends the loop.
    while (lineEnd != std::string::npos) {
        size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        size_t valueStart = line.find_first_not_of(' ', colon + 1);
        request->headers.emplace_back(line.substr(0, colon),
                                      valueStart == std::string::npos ? "" : line.substr(valueStart));
    }
    // Without a Content-Length the body counts as empty and nothing more is read.
    size_t length = request->HasHeader("Content-Length") ? std::strtoull(request->Header("Content-Length").c_str(), nullptr, 10) : 0;
    // The interim reply goes out only while body bytes are outstanding, since such a client may
    // hold the body back until it sees it.
    if (length > rest.size() && strcasecmp(request->Header("Expect").c_str(), "100-continue") == 0)
        SendText(fd, "HTTP/1.1 100 Continue\r\n\r\n");
    while (rest.size() < length) {
        if (!WaitReadable(state, fd))
            return false;
        ssize_t got = recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0)
            return false;
        rest.append(chunk, static_cast<size_t>(got));
    }
    // Bytes beyond the declared length are dropped with rest, so on a kept-open connection the
    // client has to wait for a reply before it sends its next request.
    request->body = rest.substr(0, length);
    return true;
}

// A connection stops counting as open just before its last bytes go out, so a client that has the
// whole reply can never meet it still counted.
struct Connection {
    LoopbackHttpServerState* state;
    int fd;
    // Makes Release work once per connection: Serve calls it again at the end, and a second
    // decrement would spoil the open count.
    bool counted;
    bool keepAlive;
    bool head; // the request being answered is a HEAD: its reply ends with the head
    void Release()
    {
        if (!counted)
            return;
        counted = false;
        std::lock_guard<std::mutex> guard(state->lock);
        state->open--;
    }
    // The reply as this connection sends it: without "Connection: close" when it stays open, and
    // without its body for a HEAD request.
    std::string Shaped(std::string text) const
    {
        static const std::string close = "Connection: close\r\n";
        size_t at = text.find(close);
        if (keepAlive && at != std::string::npos)
            text.erase(at, close.size());
        size_t headEnd = text.find("\r\n\r\n");
        // The 4 keeps the blank line that ends the head. Content-Length stays as it was, so a HEAD
        // of "/hello" still announces 5 bytes.
        if (head && headEnd != std::string::npos)
            text.resize(headEnd + 4);
        return text;
    }
    bool SendLast(const std::string& text)
    {
        Release();
        return SendText(fd, Shaped(text));
    }
};

// extra holds whole header lines, each with its own CRLF, because the blank line is added straight
// after it.
std::string Reply(int status, const char* reason, const std::string& body, const std::string& extra = "")
{
    char head[256];
    snprintf(head, sizeof head, "HTTP/1.1 %d %s\r\nContent-Length: %zu\r\nConnection: close\r\n", status, reason,
             body.size());
    return head + extra + "\r\n" + body;
}

void SendPattern(Connection* c, int64_t size)
{
    char head[160];
    snprintf(head, sizeof head, "HTTP/1.1 200 OK\r\nContent-Length: %lld\r\nConnection: close\r\n\r\n",
             static_cast<long long>(size));
    int fd = c->fd;
    // With no body to follow, the head is itself the last thing sent, so it has to release the
    // connection.
    if (size == 0 || c->head) {
        c->SendLast(head);
        return;
    }
    if (!SendText(fd, c->Shaped(head)))
        return;
    std::vector<char> block(1 << 16);
    for (int64_t done = 0; done < size;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(block.size()), size - done));
        // The byte depends on its offset in the whole body, so the pattern runs on across block
        // borders.
        for (size_t i = 0; i < n; i++)
            block[i] = static_cast<char>(LoopbackHttp_PatternByte(done + static_cast<int64_t>(i)));
        // Releases before the final block. For 100000 bytes the blocks are 65536 and 34464, and
        // the second one reaches the size.
        if (done + static_cast<int64_t>(n) == size)
            c->Release();
        if (!SendAll(fd, block.data(), n))
            return;
        done += static_cast<int64_t>(n);
    }
}

void Answer(Connection* c, const LoopbackRequest& request)
{
    LoopbackHttpServerState* state = c->state;
    int fd = c->fd;
    const std::string& path = request.path;
    std::pair<int, std::string> canned{0, ""};
    {
        // The reply is copied out and the lock dropped before sending, because SendLast calls
        // Release, which takes the same non-recursive mutex.
        std::lock_guard<std::mutex> guard(state->lock);
        // No break on a match: the last entry for a path wins, so a later SetReply replaces an
        // earlier one.
        for (const auto& entry : state->canned)
            if (entry.first == path)
                canned = entry.second;
    }
    if (canned.first != 0) {
        c->SendLast(Reply(canned.first, "Canned", canned.second));
    } else if (path == "/hello") {
        c->SendLast(Reply(200, "OK", "hello"));
    } else if (path == "/chunked") {
        // The chunk sizes 6, 4 and 7 count the trailing spaces; joined, the body is the 17 bytes
        // "chunk one and two".
        c->SendLast("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                     "6\r\nchunk \r\n4\r\none \r\n7\r\nand two\r\n0\r\n\r\n");
    } else if (path == "/redirect") {
        c->SendLast(Reply(302, "Found", "moved", "Location: /hello\r\n"));
    } else if (path.rfind("/status/", 0) == 0) {
        int status = atoi(path.c_str() + 8);
        c->SendLast(Reply(status, "Status", "status " + std::to_string(status)));
    } else if (path == "/headers") {
        // Covers a repeated name, a value with no space after the colon and a value that is only a
        // space.
        c->SendLast(Reply(200, "OK", "h", "X-Twice: first\r\nX-Twice: second\r\nX:1\r\nX-Empty: \r\n"));
    } else if (path == "/cut") {
        // The client learns that 900 bytes are missing from the close that follows, so this path
        // counts on the connection not being kept alive.
        c->SendLast("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(100, 'c'));
    } else if (path == "/stall") {
        // Holds the connection until the client leaves or the server stops.
        char byte;
        while (WaitReadable(state, fd) && recv(fd, &byte, 1, 0) > 0) {
        }
    } else if (path.rfind("/pattern/", 0) == 0) {
        SendPattern(c, std::strtoll(path.c_str() + 9, nullptr, 10));
    } else if (path.rfind("/slow/", 0) == 0) {
        int ms = atoi(path.c_str() + 6);
        // Sleeps in 5 ms steps so that a long pause does not hold up the destructor's join.
        for (int waited = 0; waited < ms && !state->stop.load(); waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        c->SendLast(Reply(200, "OK", "slow"));
    } else if (path == "/xtest") {
        c->SendLast(Reply(200, "OK", "x", "X-Test: 1\r\n"));
    } else if (path == "/echo") {
        c->SendLast(Reply(200, "OK", request.body));
    } else {
        c->SendLast(Reply(404, "Not Found", "no such path"));
    }
}

void Serve(LoopbackHttpServerState* state, int fd)
{
    // Starts as counted because AcceptLoop raised open before it started this thread.
    Connection connection{state, fd, true, false, false};
    for (int32_t answered = 0;; answered++) {
        LoopbackRequest request;
        if (!ReadRequest(state, fd, &request))
            break;
        int32_t resetAfter;
        {
            std::lock_guard<std::mutex> guard(state->lock);
            // Logged before the answer goes out, so a client that has its reply will find its
            // request in Requests().
            state->requests.push_back(request);
            // Read again for each request, so a KeepAlive call also reaches connections that are
            // already open.
            connection.keepAlive = state->keepAlive;
            resetAfter = state->resetAfter;
        }
        // answered is the number of requests already answered here. With resetAfter 2, requests 0
        // and 1 get replies and the third is logged, then reset.
        if (connection.keepAlive && resetAfter > 0 && answered == resetAfter) {
            linger reset{1, 0}; // closing now sends RST, not FIN
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            connection.Release();
            close(fd);
            return;
        }
        connection.head = request.method == "HEAD";
        Answer(&connection, request);
        if (!connection.keepAlive)
            break;
    }
    // Covers the ways out that sent no last reply, such as "/stall", a failed read or a client
    // that left.
    connection.Release();
    shutdown(fd, SHUT_WR);
    close(fd);
}

void AcceptLoop(LoopbackHttpServerState* state)
{
    while (!state->stop.load()) {
        pollfd p{state->listener, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        int fd = accept(state->listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        // Held across the counting and the thread start, so the new thread cannot lower open
        // before it has been raised.
        std::lock_guard<std::mutex> guard(state->lock);
        state->open++;
        state->count++;
        state->most = std::max(state->most, state->open);
        state->connections.emplace_back(Serve, state, fd);
    }
}

int BindLoopback(int* port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname then tells which one it took.
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0)
            close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

} // namespace

// If binding fails, no thread starts and Port() stays 0. Otherwise the socket is listening before
// the constructor returns, so a test can connect at once.
LoopbackHttpServer::LoopbackHttpServer() : m_state(new LoopbackHttpServerState)
{
    m_state->listener = BindLoopback(&m_state->port);
    if (m_state->listener >= 0 && listen(m_state->listener, 16) == 0)
        m_state->acceptThread = std::thread(AcceptLoop, m_state);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    m_state->stop.store(true);
    // The accept thread goes first, so connections can no longer grow while it is walked. The walk
    // takes no lock, as the threads being joined may need it to finish.
    if (m_state->acceptThread.joinable())
        m_state->acceptThread.join();
    for (std::thread& thread : m_state->connections)
        thread.join();
    if (m_state->listener >= 0)
        close(m_state->listener);
    delete m_state;
}

int LoopbackHttpServer::Port() const
{
    return m_state->port;
}

std::string LoopbackHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_state->port) + path;
}

std::vector<LoopbackRequest> LoopbackHttpServer::Requests() const
{
    // Returns a copy made under the lock, so the caller can read it while other connections add to
    // the log.
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->requests;
}

// Counts accepted connections, not requests: several requests over one kept-open connection add 1.
int32_t LoopbackHttpServer::ConnectionCount() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->count;
}

int32_t LoopbackHttpServer::MostSimultaneous() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->most;
}

void LoopbackHttpServer::SetReply(const std::string& path, int status, const std::string& body)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->canned.emplace_back(path, std::make_pair(status, body));
}

void LoopbackHttpServer::KeepAlive(int32_t resetAfter)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->keepAlive = true;
    m_state->resetAfter = resetAfter;
}

// Returns 0 when no port could be bound.
int LoopbackHttp_UnusedPort()
{
    int port = 0;
    int fd = BindLoopback(&port);
    if (fd >= 0)
        close(fd);
    return port;
}

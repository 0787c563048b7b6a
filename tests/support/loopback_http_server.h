// An HTTP/1.1 server for tests, on 127.0.0.1 at a port the system picks, serving each connection on a
// thread of its own and closing it after one reply, or keeping it open for more as a keep-alive server
// does. It logs every request and counts the connections open at once. A HEAD request is answered with
// the head of its GET reply and no body.
//
// Paths: "/hello" 200 "hello"; "/chunked" the same text in chunks; "/redirect" 302 to "/hello";
// "/status/<n>" status n with body "status <n>"; "/headers" repeated and malformed header lines;
// "/cut" promises 1000 bytes, sends 100 and closes; "/stall" never answers; "/pattern/<n>" n bytes of
// LoopbackHttp_PatternByte; "/slow/<ms>" "slow" after a pause; "/echo" the request body; "/xtest" "x"
// with the header "X-Test: 1". Anything else is 404.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct LoopbackRequest {
    std::string method;
    std::string path;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The first value of a header, or "" when absent (names compared without case).
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// Byte i of every pattern body.
inline uint8_t LoopbackHttp_PatternByte(int64_t i)
{
    return static_cast<uint8_t>((i * 31 + (i >> 11)) & 0xFF);
}

struct LoopbackHttpServerState;

class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const;
    std::string Url(const std::string& path) const;
    // Every complete request read so far, in arrival order.
    std::vector<LoopbackRequest> Requests() const;
    int32_t ConnectionCount() const;
    // The most connections that were open at the same time.
    int32_t MostSimultaneous() const;
    // From now on the path answers with this status and body (before the built-in paths).
    void SetReply(const std::string& path, int status, const std::string& body);
    // From now on connections stay open for further requests. With resetAfter > 0, the request that
    // follows resetAfter answers on one connection is read and the connection reset unanswered, as a
    // server that drops idle connections does to a client that reuses one.
    void KeepAlive(int32_t resetAfter);

private:
    LoopbackHttpServerState* m_state;
};

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
int LoopbackHttp_UnusedPort();

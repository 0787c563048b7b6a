// A separate process for the cross-process test: a handshake server on 127.0.0.1 that answers each
// data map with its bytes as one framed packet. Writes "PORT <n>\n" to standard error once it listens,
// and ends when its client leaves or after 20 s.
#include <cstdio>

#include "support/net_fixture.h"

class EchoPeer : public NetFixture {
public:
    void TestBody() override {}

    int Run()
    {
        SetUp();
        s_during = [] {
            const SeenEvent& seen = s_seen.back();
            auto type = seen.entries.find("type");
            if (seen.number != 68 || type == seen.entries.end() || type->second != "3")
                return;
            Call(F_NetworkSendPacket, {std::stoi(seen.entries.at("id")), std::stoi(seen.entries.at("buffer")),
                                       std::stoi(seen.entries.at("size"))});
        };
        int32_t server = int32_t(Call(F_NetworkCreateServer, {0, 0, 1}));
        if (server < 0)
            return 1;
        fprintf(stderr, "PORT %d\n", ServerPort(server));
        fflush(stderr);
        // At most 40,000 passes with a 0.5 ms pause after each: 20 s at least, longer on a busy machine.
        for (int pass = 0; pass < 40000 && Maps("2").empty(); pass++) {
            Pass();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        int code = Maps("2").empty() ? 2 : 0;
        TearDown();
        return code;
    }
};

int main()
{
    EchoPeer peer;
    return peer.Run();
}

// Writes the bytecode fuzzer's seeds with the assembler: a header word (declared arguments, entry)
// and the code words of programs that reach every kind of instruction the world offers.
#include <cstdio>
#include <string>
#include <vector>

#include "gamedata/gamedata_bytecode.h"

static void Save(const std::string& dir, const char* name, int args, const GDBytecode& code)
{
    std::vector<uint32_t> words = code.Finish();
    words.insert(words.begin(), uint32_t(args));
    std::string path = dir + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(words.data(), 4, words.size(), f) != words.size())
        std::fprintf(stderr, "bytecode_seeds: cannot write %s\n", path.c_str());
    if (f)
        std::fclose(f);
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    std::string dir = argv[1];
    {
        GDBytecode a; // sum of the arguments and a builtin call
        a.PushVar(-13, 0);
        a.PushVar(-13, 1);
        a.PushD(2.5);
        a.Call(0, 3);
        a.Ret(GD_V);
        Save(dir, "sum", 3, a);
    }
    {
        GDBytecode a; // a counting loop over a local
        int top = a.NewLabel(), done = a.NewLabel();
        a.PushImmediate(10);
        a.PopLocal(100000);
        a.Bind(top);
        a.PushLocal(100000);
        a.PushImmediate(0);
        a.Set(6, GD_I, GD_V);
        a.Bf(done);
        a.PushLocal(100000);
        a.PushImmediate(1);
        a.Sub(GD_I, GD_V);
        a.PopLocal(100000);
        a.B(top);
        a.Bind(done);
        a.PushLocal(100000);
        a.Ret(GD_V);
        Save(dir, "loop", 0, a);
    }
    {
        GDBytecode a; // scripts by id, by value and through callv
        a.PushImmediate(4);
        a.Call(100000, 1);
        a.Call(100001, 0);
        a.Add();
        a.PushD(1);
        a.PushI(100000);
        a.Call(499999, 2);
        a.Add();
        a.PushImmediate(2);
        a.PushImmediate(-1);
        a.PushI(100000);
        a.CallV(1);
        a.Add();
        a.Ret(GD_V);
        Save(dir, "calls", 0, a);
    }
    {
        GDBytecode a; // a try record catching a raised error
        a.PushImmediate(-1);
        a.PushI(4 * 11);
        a.Call(3, 2);
        a.Popz(GD_V);
        a.PushImmediate(5);
        a.Call(1, 0);
        a.PushImmediate(1);
        a.Ret(GD_I);
        a.Ret(GD_V);
        Save(dir, "try", 0, a);
    }
    {
        GDBytecode a; // with-statements over self and a struct, strings and constants of every type
        int pop = a.NewLabel(), body = a.NewLabel();
        a.PushImmediate(-1);
        a.PushEnv(pop);
        a.Bind(body);
        a.PushS(0);
        a.PushDS(3);
        a.Add();
        a.Popz(GD_V);
        a.Bind(pop);
        a.PopEnv(body);
        a.PushL(1ll << 40);
        a.PushF(1.5f);
        a.PushB(true);
        a.PushE(-3);
        a.Dup(GD_V, 2);
        a.Swap(GD_V, 1, 1);
        a.Conv(GD_V, GD_I);
        a.Ret(GD_V);
        Save(dir, "constants", 0, a);
    }
    {
        GDBytecode a; // the entry at the second word
        a.Exit();
        a.PushVar(-1, 100001);
        a.PushVar(-15, 1);
        a.Ret(GD_V);
        Save(dir, "entry", 1 | (1 << 8), a);
    }
    return 0;
}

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

// for (local = 0; local < n; local += 1) body, as compiled loops read: the fast loop's fused forms.
static void Loop(GDBytecode& a, int32_t local, int32_t n, void (*body)(GDBytecode&))
{
    int top = a.NewLabel(), done = a.NewLabel();
    a.PushImmediate(0);
    a.PopLocal(local);
    a.Bind(top);
    a.PushLocal(local);
    a.PushI(n);
    a.Set(1, GD_I, GD_V);
    a.Bf(done);
    body(a);
    a.PushLocal(local);
    a.PushImmediate(1);
    a.Add(GD_I, GD_V);
    a.PopLocal(local);
    a.B(top);
    a.Bind(done);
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
    {
        GDBytecode a; // arithmetic over typed pairs, strings and the script-object forms
        a.PushI(2147483647);
        a.PushImmediate(1);
        a.Add(GD_I, GD_I);
        a.PushD(2.5);
        a.Binary(0x0A, GD_D, GD_I); // rem
        a.PushL(7);
        a.Binary(0x0B, GD_L, GD_D); // mod
        a.PushS(0);
        a.Mul(GD_S, GD_D);
        a.PushS(1);
        a.Add(GD_S, GD_S);
        a.PushImmediate(3);
        a.Word((0x0Cu << 24) | (GD_S << 20) | (GD_I << 16) | 0x100); // script-object add
        a.PushD(0);
        a.Word((0x09u << 24) | (GD_V << 20) | (GD_D << 16) | 0x100); // script-object div
        a.Ret(GD_V);
        Save(dir, "arithmetic", 0, a);
    }
    {
        GDBytecode a; // bitwise, shifts and the unary operators
        a.PushImmediate(12);
        a.PushD(10.9);
        a.Binary(0x0E, GD_D, GD_I); // and
        a.PushB(true);
        a.Binary(0x0F, GD_B, GD_D); // or
        a.PushImmediate(33);
        a.Binary(0x13, GD_I, GD_D); // shl
        a.PushImmediate(1);
        a.Word((0x14u << 24) | (GD_D << 20) | (GD_I << 16) | 0x8000); // unsigned shr
        a.Word((0x11u << 24) | (GD_D << 16)); // neg
        a.Word((0x12u << 24) | (GD_D << 16) | 0x200); // complement by the script-object rules
        a.PushS(0);
        a.Word((0x11u << 24) | (GD_S << 16)); // neg of a text
        a.Binary(0x10, GD_V, GD_D); // xor
        a.Ret(GD_V);
        Save(dir, "bitwise", 0, a);
    }
    {
        GDBytecode a; // conversions and comparisons of every kind
        a.PushS(0);
        a.Conv(GD_S, GD_B);
        a.Conv(GD_B, GD_S);
        a.PushVar(-13, 0);
        a.Set(3, GD_V, GD_S);
        a.PushD(1.000001);
        a.Conv(GD_D, GD_L);
        a.PushImmediate(1);
        a.Set(1, GD_I, GD_L);
        a.Set(4, GD_B, GD_B);
        a.PushS(1);
        a.PushVar(-13, 0);
        a.Set(11, GD_V, GD_S);
        a.Set(12, GD_B, GD_B);
        a.Word((0x07u << 24) | (GD_V << 20) | (GD_B << 16) | 0x200); // ToNumber
        a.Ret(GD_V);
        Save(dir, "compare", 1, a);
    }
    {
        GDBytecode a; // stores over the scopes, delete mode, rotate and dup
        a.PushD(1);
        a.Pop(GD_V, GD_D, -1, 100001);
        a.PushD(2);
        a.PushImmediate(-1);
        a.Pop(GD_V, GD_D, -9, 100001);
        a.PushD(3);
        a.PushS(0);
        a.PushVar(-13, 0);
        a.Pop(GD_V, GD_D, -10, 100001);
        a.PushD(4);
        a.Pop(GD_V, GD_D, -13, 0);
        a.PushD(5);
        a.Pop(GD_V, GD_D, -12, 100002);
        a.Word((0x45u << 24) | (GD_DEL << 20) | (GD_V << 16) | 0xFFF9);
        a.Word(GD_REF_PLAIN | 100001u);
        a.PushImmediate(1);
        a.PushImmediate(2);
        a.Rotate(GD_V, 1, 0);
        a.Dup(GD_I, 1);
        a.Swap(GD_I, 1, 2);
        a.Popz(GD_I);
        a.Popz(GD_I);
        a.Popz(GD_I);
        a.Ret(GD_V);
        Save(dir, "stores", 1, a);
    }
    {
        GDBytecode a; // break sub-operations: nested array writes and reads, owners and statics
        int done = a.NewLabel();
        a.Break(-6);
        a.Bt(done);
        a.Break(-7);
        a.Bind(done);
        a.PushImmediate(9);
        a.Break(-5);
        a.PushImmediate(7);
        a.PushVar(-13, 0);
        a.PushImmediate(2);
        a.Break(-1);
        a.Break(-4);
        a.Break(-8);
        a.PushImmediate(3);
        a.Break(-3);
        a.Break(-9);
        a.PushVar(-13, 0);
        a.PushImmediate(2);
        a.Break(-2);
        a.PushImmediate(3);
        a.Break(-2);
        a.Break(0);
        a.Ret(GD_V);
        Save(dir, "break", 1, a);
    }
    {
        GDBytecode a; // locals in loops: a sum of products, an array filled and summed by a local's index
        a.PushD(0.5);
        a.Conv(GD_D, GD_V);
        a.PopLocal(100001);
        Loop(a, 100002, 12, [](GDBytecode& b) {
            b.PushLocal(100001);
            b.PushLocal(100002);
            b.PushI(3);
            b.Mul(GD_I, GD_V);
            b.Add(GD_V, GD_V);
            b.PopLocal(100001);
            b.PushLocal(100002);
            b.PushLocal(100002);
            b.Conv(GD_V, GD_I);
            b.Pop(GD_V, GD_V, -7, 100003, GD_REF_INSTANCE_IN_WORD);
        });
        Loop(a, 100002, 12, [](GDBytecode& b) {
            b.PushLocal(100001);
            b.PushLocal(100002);
            b.Conv(GD_V, GD_I);
            b.PushVar(-7, 100003, GD_REF_INSTANCE_IN_WORD);
            b.Sub(GD_V, GD_V);
            b.PopLocal(100001);
        });
        a.PushLocal(100001);
        a.Ret(GD_V);
        Save(dir, "locals", 0, a);
    }
    {
        GDBytecode a; // members of self and globals and the arguments, in a loop and into each other
        Loop(a, 100002, 8, [](GDBytecode& b) {
            b.PushVar(-1, 100000);
            b.PushVar(-1, 100001);
            b.Add(GD_V, GD_V);
            b.Pop(GD_V, GD_V, -1, 100000);
            b.PushVar(-13, 0);
            b.PushVar(-5, 100000);
            b.Mul(GD_V, GD_V);
            b.Pop(GD_V, GD_V, -5, 100001);
        });
        a.PushVar(-13, 0);
        a.PushVar(-13, 1);
        a.Add(GD_V, GD_V);
        a.PopLocal(100003);
        a.PushVar(-1, 100000);
        a.PushVar(-5, 100001);
        a.Sub(GD_V, GD_V);
        a.Ret(GD_V);
        Save(dir, "members", 2, a);
    }
    {
        GDBytecode a; // a one-expression script called in a loop, with a breakpoint at the entry
        a.PushImmediate(0);
        a.PopLocal(100001);
        Loop(a, 100002, 20, [](GDBytecode& b) {
            b.PushLocal(100001);
            b.PushLocal(100002);
            b.Call(100000, 1);
            b.Add(GD_V, GD_V);
            b.PopLocal(100001);
        });
        a.Call(100001, 0);
        a.PushLocal(100001);
        a.Add(GD_V, GD_V);
        a.Ret(GD_V);
        Save(dir, "leaf_calls", 4 << 8, a);
    }
    return 0;
}

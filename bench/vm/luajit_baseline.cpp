// LuaJIT opened with its own symbols bound first: the program also links Lua 5.4, whose lua_* names are
// the same, and a plain link would bind both baselines' calls to one library.
#include "luajit_baseline.h"

#include <lua.hpp>

#include <dlfcn.h>

#include <cstdio>

namespace {

// The LuaJIT functions used here, held as pointers typed from the header's declarations. Macros
// such as lua_pop have no symbol to look up, so the functions beneath them are bound instead.
struct LuaJitApi {
    void* library = nullptr;
    decltype(&luaL_newstate) newState = nullptr;
    decltype(&lua_close) close = nullptr;
    decltype(&luaJIT_setmode) setMode = nullptr;
    decltype(&lua_pushcclosure) pushClosure = nullptr;
    decltype(&lua_setfield) setField = nullptr;
    decltype(&luaL_loadstring) loadString = nullptr;
    decltype(&lua_pcall) pcall = nullptr;
    decltype(&lua_tonumber) toNumber = nullptr;
    decltype(&lua_pushnumber) pushNumber = nullptr;
    decltype(&lua_settop) setTop = nullptr;
};

LuaJitApi g_Api;

template <typename T> bool Bind(T* to, const char* name)
{
    *to = reinterpret_cast<T>(dlsym(g_Api.library, name));
    if (!*to)
        std::fprintf(stderr, "luajit_baseline: %s missing from %s\n", name, VANTREL_LUAJIT_LIBRARY);
    return *to != nullptr;
}

bool LuaJit_Open()
{
    // A loaded library is not opened twice; newState then tells whether its binding succeeded. A
    // failed dlopen leaves library null and is tried again on the next call.
    if (g_Api.library)
        return g_Api.newState != nullptr;
    // RTLD_DEEPBIND makes the library prefer its own lua_* symbols to the program's Lua 5.4, and
    // RTLD_LOCAL keeps them from serving other libraries' lookups.
    g_Api.library = dlopen(VANTREL_LUAJIT_LIBRARY, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!g_Api.library) {
        std::fprintf(stderr, "luajit_baseline: %s\n", dlerror());
        return false;
    }
    LuaJitApi& a = g_Api;
    // Stops at the first missing name. newState comes last, so it is set only when all the others
    // are.
    bool ok = Bind(&a.close, "lua_close") && Bind(&a.setMode, "luaJIT_setmode")
              && Bind(&a.pushClosure, "lua_pushcclosure") && Bind(&a.setField, "lua_setfield")
              && Bind(&a.loadString, "luaL_loadstring")
              && Bind(&a.pcall, "lua_pcall") && Bind(&a.toNumber, "lua_tonumber")
              && Bind(&a.pushNumber, "lua_pushnumber") && Bind(&a.setTop, "lua_settop")
              && Bind(&a.newState, "luaL_newstate");
    if (!ok)
        a.newState = nullptr;
    return ok;
}

int SumFirstTwo(lua_State* L)
{
    // Must go through g_Api: a plain lua_tonumber would hand a LuaJIT state to Lua 5.4.
    g_Api.pushNumber(L, g_Api.toNumber(L, 1) + g_Api.toNumber(L, 2));
    return 1;
}

} // namespace

LuaJitState* LuaJit_New()
{
    if (!LuaJit_Open())
        return nullptr;
    lua_State* L = g_Api.newState();
    if (!L)
        return nullptr;
    if (!g_Api.setMode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF)) {
        std::fprintf(stderr, "luajit_baseline: the JIT compiler cannot be turned off\n");
        g_Api.close(L);
        return nullptr;
    }
    g_Api.pushClosure(L, SumFirstTwo, 0);
    // Sets a global as the 5.1 interface does, through the globals pseudo-index.
    g_Api.setField(L, LUA_GLOBALSINDEX, "sum_first_two");
    return reinterpret_cast<LuaJitState*>(L);
}

void LuaJit_Close(LuaJitState* state)
{
    if (state)
        g_Api.close(reinterpret_cast<lua_State*>(state));
}

double LuaJit_Run(LuaJitState* state, const char* source)
{
    auto* L = reinterpret_cast<lua_State*>(state);
    if (g_Api.loadString(L, source) != 0 || g_Api.pcall(L, 0, 1, 0) != 0) {
        // Clears the error message. The -1 returned cannot pass for a result, as the benchmark
        // programs all give positive sums.
        g_Api.setTop(L, 0);
        return -1;
    }
    double d = g_Api.toNumber(L, -1);
    // Pops the one result, as lua_pop(L, 1) would.
    g_Api.setTop(L, -2);
    return d;
}

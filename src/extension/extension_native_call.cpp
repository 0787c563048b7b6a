// The call routines of native extension functions. Up to four arguments any mix of doubles and texts
// (62 signatures with the two result kinds), five to sixteen doubles only (24 more); each call goes
// through a function pointer of exactly the declared signature.
#include "extension/extension_native_call.h"

#include <cstddef>
#include <utility>

#include "core/run_state.h"
#include "core/rvalue.h"
#include "core/text.h"
#include "extension/extension_native.h"

// One slot more than the most arguments a function may take.
constexpr int NATIVE_ARGUMENT_SLOTS = NATIVE_MAX_ARGUMENTS + 1;

struct NativeArguments {
    double reals[NATIVE_ARGUMENT_SLOTS];
    const char* texts[NATIVE_ARGUMENT_SLOTS];
};

// Numbers give their double; texts their text (null without a record), pointers the address they hold,
// so a buffer address can go where a text is declared.
static void NativeCall_Convert(const RValue* args, int count, NativeArguments* out)
{
    for (int i = 0; i < NATIVE_ARGUMENT_SLOTS; i++) {
        out->reals[i] = 0.0;
        out->texts[i] = nullptr;
    }
    for (int i = 0; i < count; i++) {
        const RValue* value = &args[i];
        switch (RValue_Kind(value)) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: out->reals[i] = RValue_ToReal(value); break;
        case VALUE_STRING: out->texts[i] = value->str ? value->str->text : nullptr; break;
        case VALUE_PTR: out->texts[i] = static_cast<const char*>(value->ptr); break;
        default: break;
        }
    }
}

template <typename R, typename... A>
static R NativeCall_Exact(void* symbol, A... args)
{
    return reinterpret_cast<R (*)(A...)>(symbol)(args...);
}

// Builds the argument list one declared kind at a time, so every real/text mix of up to four arguments
// is called with its own signature.
template <typename R, typename... A>
static R NativeCall_Mixed(const NativeFunctionRecord* record, const NativeArguments* values, A... done)
{
    constexpr int next = int(sizeof...(A));
    if constexpr (next < NATIVE_MAX_MIXED_ARGUMENTS) {
        if (next < record->argCount) {
            if (record->argIsString[next])
                return NativeCall_Mixed<R>(record, values, done..., values->texts[next]);
            return NativeCall_Mixed<R>(record, values, done..., values->reals[next]);
        }
    }
    return NativeCall_Exact<R>(record->symbol, done...);
}

template <size_t>
using NativeReal = double;

template <typename R, size_t... I>
static R NativeCall_RealsOf(void* symbol, const double* reals, std::index_sequence<I...>)
{
    return reinterpret_cast<R (*)(NativeReal<I>...)>(symbol)(reals[I]...);
}

template <typename R>
static R NativeCall_Reals(const NativeFunctionRecord* record, const double* reals)
{
    void* symbol = record->symbol;
    switch (record->argCount) {
    case 5: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<5>{});
    case 6: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<6>{});
    case 7: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<7>{});
    case 8: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<8>{});
    case 9: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<9>{});
    case 10: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<10>{});
    case 11: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<11>{});
    case 12: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<12>{});
    case 13: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<13>{});
    case 14: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<14>{});
    case 15: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<15>{});
    default: return NativeCall_RealsOf<R>(symbol, reals, std::make_index_sequence<16>{});
    }
}

template <typename R>
static R NativeCall_Dispatch(const NativeFunctionRecord* record, const NativeArguments* values)
{
    if (record->argCount <= NATIVE_MAX_MIXED_ARGUMENTS)
        return NativeCall_Mixed<R>(record, values);
    return NativeCall_Reals<R>(record, values->reals);
}

// Both call forms pass arguments and results alike, so one routine serves both.
void NativeCall_Invoke(const NativeFunctionRecord* record, const RValue* args, RValue* result)
{
    if (!g_LaunchOptions.extensionCalls)
        return;
    NativeArguments values;
    NativeCall_Convert(args, record->argCount, &values);
    if (record->resultIsString) {
        const char* text = NativeCall_Dispatch<const char*>(record, &values);
        RValue_SetString(result, text);
    } else {
        result->real = NativeCall_Dispatch<double>(record, &values);
    }
}

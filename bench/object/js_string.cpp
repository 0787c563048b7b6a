// String and RegExp methods against their baselines: RegExp test of /zq/ on a 100 KB subject without
// "z" against one pcre_exec of the same pattern over it, and charAt at every position of a 10 KB
// string against the same on a 100-byte string (per call, so the cost must not grow with the length).
#include <benchmark/benchmark.h>

#include "bench_values.h"
#include "ratio_reporter.h"

#include <pcre.h>

#include <string>

#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/well_known_objects.h"
#include "object/js_call.h"
#include "object/js_object.h"
#include "object/js_regexp.h"
#include "object/js_string.h"
#include "object/js_wrapper.h"
#include "script/builtin_variable.h"
#include "script/code_variable.h"

namespace {

constexpr size_t kSubjectBytes = 100 * 1024;

void InitRuntime()
{
    static bool done = false;
    if (done)
        return;
    Variable_BuiltIn_Init();
    Code_Variable_Init(0, 0, 0);
    g_JSObjectPrototype = JS_NewPlainObject();
    g_JSObjectPrototype->m_prototype = nullptr;
    // The two methods a String object's conversion to text calls.
    g_JSStringPrototype = JS_NewPlainObject();
    ZyObjectBase* toString = JS_NewBuiltinFunction(F_JS_String_toString, 0, false);
    g_JSStringPrototype->AddObject("toString", toString, 6);
    g_JSStringPrototype->AddObject("valueOf", toString, 6);
    done = true;
}

// Letters a .. y repeated, so "z" never occurs.
std::string Subject()
{
    std::string text(kSubjectBytes, 'a');
    for (size_t i = 0; i < text.size(); i++)
        text[i] = char('a' + i % 25);
    return text;
}

RValue StringValue(const char* text)
{
    RValue v;
    v.flags = 0;
    RValue_InitString(&v, text);
    return v;
}

void BM_PcreExecMiss(benchmark::State& state)
{
    const char* error = nullptr;
    int errorOffset = 0;
    pcre* pattern = pcre_compile("zq", PCRE_JAVASCRIPT_COMPAT, &error, &errorOffset, nullptr);
    pcre_extra* extra = pcre_study(pattern, 0, &error);
    std::string subject = Subject();
    int vector[30];
    for (auto _ : state) {
        int rc = pcre_exec(pattern, extra, subject.data(), int(subject.size()), 0, 0, vector, 30);
        benchmark::DoNotOptimize(rc);
    }
    pcre_free_study(extra);
    pcre_free(pattern);
}
BENCHMARK(BM_PcreExecMiss);

void BM_RegExpTestMiss(benchmark::State& state)
{
    InitRuntime();
    RValue source[2] = {StringValue("zq"), RValue{{0}, 0, VALUE_UNSET}};
    RValue regexp = {{0}, 0, VALUE_UNDEFINED};
    JS_RegExp_Construct(nullptr, &regexp, nullptr, 1, source);
    RValue_Release(&source[0]);
    if (RValue_Kind(&regexp) != VALUE_OBJECT) {
        state.SkipWithError("the RegExp was not made");
        return;
    }
    auto* self = reinterpret_cast<CInstance*>(regexp.obj);
    RValue subject = StringValue(Subject().c_str());
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    for (auto _ : state) {
        F_JS_RegExp_test(result, self, nullptr, 1, &subject);
        benchmark::DoNotOptimize(result);
    }
    if (result.real != 0.0)
        state.SkipWithError("the subject matched");
    RValue_Release(&subject);
    RValue_Release(&regexp);
}
BENCHMARK(BM_RegExpTestMiss);

// charAt(i) of a String object made from a primitive string of the given length, i walking every
// position in turn; one call per iteration.
void BM_CharAt(benchmark::State& state)
{
    InitRuntime();
    std::string text = Subject().substr(0, size_t(state.range(0)));
    RValue primitive = StringValue(text.c_str());
    RValue self = {{0}, 0, VALUE_OBJECT};
    self.obj = JS_NewStringObject(&primitive);
    RValue_Release(&primitive);
    auto* instance = reinterpret_cast<CInstance*>(self.obj);
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    RValue position = Bench_Number(0);
    double length = double(text.size());
    for (auto _ : state) {
        F_JS_String_charAt(result, instance, nullptr, 1, &position);
        benchmark::DoNotOptimize(result);
        position.real = position.real + 1 < length ? position.real + 1 : 0;
    }
    RValue_Release(&result);
    RValue_Release(&self);
}
BENCHMARK(BM_CharAt)->Arg(100)->Arg(10 * 1024);

} // namespace

int main(int argc, char** argv)
{
    const RatioTarget targets[] = {
        {"BM_RegExpTestMiss", "BM_PcreExecMiss", 2.0},
        {"BM_CharAt/10240", "BM_CharAt/100", 3.0},
    };
    return Bench_Main(argc, argv, targets, sizeof targets / sizeof targets[0]);
}

// The uncaught end of the process: the game's unhandled-exception handler, else the report.
#include "instance/instance_setup.h"

#include <unistd.h>

#include <cstdio>

#include "core/console.h"
#include "core/gc.h"
#include "core/object_model.h"
#include "core/rvalue.h"
#include "instance/method_call.h"
#include "object/js_convert.h"
#include "object/js_exception.h"
#include "script/code_variable.h"
#include "script/runtime_error.h"

// Ends the process at once: nothing after an uncaught error may run script code again.
[[noreturn]] static void Uncaught_EndProcess(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

// The installed handler's verdict: true, with the exit code, when it ran to its end.
static bool Uncaught_RunHandler(const ZyQSLException& exception, int32_t* code)
{
    RValue result = {{0}, 0, VALUE_UNDEFINED};
    RValue argument;
    RValue_InitCopy(&argument, &exception.value);
    RValue* args[1] = {&argument};
    bool finished = true;
    try {
        CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        CallMethodValue(global, global, result, 1, &JS_UnhandledExceptionHandler, args);
    } catch (ZyQSLException& inner) {
        // A handler that fails leaves the original error to be reported.
        RValue_Release(&inner.value);
        finished = false;
    }
    RValue_Release(&argument);
    if (finished) {
        g_ErrorCatching = true;
        *code = RValue_ToInt32(&result);
    }
    RValue_Release(&result);
    return finished;
}

void HandleUncaughtException(const ZyQSLException& exception)
{
    // Nothing else holds the thrown value while the handler or the report's conversion runs code that
    // may collect; the process ends here, so the root stays to the end.
    GCLocalRoot keepThrown(&exception.value);
    int32_t code;
    if (JS_IsCallable(&JS_UnhandledExceptionHandler) && Uncaught_RunHandler(exception, &code)) {
        g_ExitCode = code;
        Uncaught_EndProcess(code);
    }
    TErrStreamConsole console;
    if (!ErrorValue_WriteReport(&console, &exception.value)) {
        RValue text;
        F_JS_ToString(&text, &exception.value);
        console.Output("%s\n", text.str && text.str->text ? text.str->text : "");
        RValue_Release(&text);
    }
    Error_Report(console.text, true);
    g_ExitCode = 1;
    Uncaught_EndProcess(1);
}

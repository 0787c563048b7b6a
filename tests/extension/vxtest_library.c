/* A native extension library for the tests. One function per signature the runner calls: every mix of
 * real (r) and text (t) arguments up to four, and five to sixteen reals, each returning a real or a
 * text. A function's name is vx_<argument kinds>_<result kind>, e.g. vx_rt_t (real, text) -> text.
 * Each counts its call and folds its arguments in order: the real result is the digits of the arguments
 * (a text read as a number, null as 0), the text result the arguments joined with ",". Besides them:
 * a registration function that keeps the runner's four callbacks, and a thread that posts maps with them. */
#include <pthread.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Keeps the symbol visible to a lookup by name even when the library is built with hidden
   visibility; the helpers are static and stay private. */
#define VX_EXPORT __attribute__((visibility("default")))

typedef int (*VxPostEvent)(int map, int event);
/* After the count come three values per entry: key, real, text. The compiler can't check or
   convert variadic arguments, so each must be passed with exactly the type the callee reads. */
typedef int (*VxCreateMap)(int count, ...);
typedef bool (*VxAddReal)(int map, const char* key, double value);
typedef bool (*VxAddString)(int map, const char* key, const char* text);

/* Shared by the whole library and never reset, so a test that needs the calls of one step has to
   compare two readings. */
static int s_calls;
/* The one buffer behind the text results made by the fold. The next such result overwrites it, so
   a caller must copy the text before calling again. */
static char s_result[2048];

/* Running state of one call, kept on that call's stack. Both results are built side by side
   whatever the function returns, so the r and t variants share the same folding code. */
typedef struct {
    double number;
    char text[2048];
    size_t length;
    int count;
} VxFold;

/* Has to come first in every generated function: it counts the call and makes the text empty, so a
   function without arguments gives 0 or "". */
static void vx_begin(VxFold* f)
{
    s_calls++;
    f->number = 0;
    f->text[0] = '\0';
    f->length = 0;
    f->count = 0;
}

static void vx_append(VxFold* f, const char* piece)
{
    /* The comma depends on the number of pieces, not on the text's length, so an empty first
       argument still shows: "" and "a" give ",a". */
    int n = snprintf(f->text + f->length, sizeof f->text - f->length, "%s%s", f->count ? "," : "", piece);
    if (n > 0 && f->length + (size_t)n < sizeof f->text)
        f->length += (size_t)n;
    f->count++;
}

/* Multiplying by ten before adding makes the order visible: 1, 2, 3 give 123, and swapping the
   first two gives 213. Reals above 9 carry over, so 1, 12 gives the same 22 as 2, 2; only the text
   result, "1,12" against "2,2", tells them apart. */
static void vx_real(VxFold* f, double x)
{
    /* Ample for "%g", whose six significant digits, sign and exponent take little more than a
       dozen characters. */
    char piece[64];
    snprintf(piece, sizeof piece, "%g", x);
    f->number = f->number * 10 + x;
    vx_append(f, piece);
}

/* Real 3 followed by text "12" gives 3 * 10 + 12 = 42 and "3,12". Null must be caught on both
   lines, since neither atof nor "%s" accepts it; a text that isn't a number counts as 0. */
static void vx_text(VxFold* f, const char* t)
{
    f->number = f->number * 10 + (t ? atof(t) : 0);
    vx_append(f, t ? t : "(null)");
}

static double vx_end_r(VxFold* f)
{
    return f->number;
}

static const char* vx_end_t(VxFold* f)
{
    /* The extra byte is the terminator. The copy is needed because the fold lives on the stack of
       the calling function and is gone once that returns. */
    memcpy(s_result, f->text, f->length + 1);
    return s_result;
}

/* Lookup tables by token pasting: a kind letter glued to VX_ARG_, VX_RES_ or VX_FOLD_ gives the
   parameter type, the result type or the folding function. A new kind needs an entry in each, and
   a vx_end_ function if it can be a result. */
#define VX_ARG_r double
#define VX_ARG_t const char*
#define VX_RES_r double
#define VX_RES_t const char*
#define VX_FOLD_r vx_real
#define VX_FOLD_t vx_text

/* With no argument kinds the name has two underscores in a row: vx__r and vx__t. */
#define VX0(res)                                                                                            \
    VX_EXPORT VX_RES_##res vx__##res(void)                                                                  \
    {                                                                                                       \
        VxFold f;                                                                                           \
        vx_begin(&f);                                                                                       \
        return vx_end_##res(&f);                                                                            \
    }
/* VX1(t, r) becomes double vx_t_r(const char* x1), which folds x1 with vx_text and returns the
   number. */
#define VX1(a, res)                                                                                         \
    VX_EXPORT VX_RES_##res vx_##a##_##res(VX_ARG_##a x1)                                                    \
    {                                                                                                       \
        VxFold f;                                                                                           \
        vx_begin(&f);                                                                                       \
        VX_FOLD_##a(&f, x1);                                                                                \
        return vx_end_##res(&f);                                                                            \
    }
/* The folds must stay in parameter order, here and in the longer macros, because both results
   depend on it. */
#define VX2(a, b, res)                                                                                      \
    VX_EXPORT VX_RES_##res vx_##a##b##_##res(VX_ARG_##a x1, VX_ARG_##b x2)                                  \
    {                                                                                                       \
        VxFold f;                                                                                           \
        vx_begin(&f);                                                                                       \
        VX_FOLD_##a(&f, x1);                                                                                \
        VX_FOLD_##b(&f, x2);                                                                                \
        return vx_end_##res(&f);                                                                            \
    }
#define VX3(a, b, c, res)                                                                                   \
    VX_EXPORT VX_RES_##res vx_##a##b##c##_##res(VX_ARG_##a x1, VX_ARG_##b x2, VX_ARG_##c x3)                \
    {                                                                                                       \
        VxFold f;                                                                                           \
        vx_begin(&f);                                                                                       \
        VX_FOLD_##a(&f, x1);                                                                                \
        VX_FOLD_##b(&f, x2);                                                                                \
        VX_FOLD_##c(&f, x3);                                                                                \
        return vx_end_##res(&f);                                                                            \
    }
/* Each parameter's letter picks its type and its fold together, so VX4(r, t, r, t, t) takes
   double, text, double, text and can't fold one of them as the wrong kind. */
#define VX4(a, b, c, d, res)                                                                                \
    VX_EXPORT VX_RES_##res vx_##a##b##c##d##_##res(VX_ARG_##a x1, VX_ARG_##b x2, VX_ARG_##c x3,            \
                                                   VX_ARG_##d x4)                                           \
    {                                                                                                       \
        VxFold f;                                                                                           \
        vx_begin(&f);                                                                                       \
        VX_FOLD_##a(&f, x1);                                                                                \
        VX_FOLD_##b(&f, x2);                                                                                \
        VX_FOLD_##c(&f, x3);                                                                                \
        VX_FOLD_##d(&f, x4);                                                                                \
        return vx_end_##res(&f);                                                                            \
    }

/* Each of these defines a pair with the same parameters, one returning the number and one the
   text. */
#define VX_BOTH0() VX0(r) VX0(t)
#define VX_BOTH1(a) VX1(a, r) VX1(a, t)
#define VX_BOTH2(a, b) VX2(a, b, r) VX2(a, b, t)
#define VX_BOTH3(a, b, c) VX3(a, b, c, r) VX3(a, b, c, t)
#define VX_BOTH4(a, b, c, d) VX4(a, b, c, d, r) VX4(a, b, c, d, t)

/* Expands to 62 functions: 1, 2, 4, 8 and 16 mixes for zero to four arguments, each with two
   results. */
VX_BOTH0()
VX_BOTH1(r) VX_BOTH1(t)
VX_BOTH2(r, r) VX_BOTH2(r, t) VX_BOTH2(t, r) VX_BOTH2(t, t)
VX_BOTH3(r, r, r) VX_BOTH3(r, r, t) VX_BOTH3(r, t, r) VX_BOTH3(r, t, t)
VX_BOTH3(t, r, r) VX_BOTH3(t, r, t) VX_BOTH3(t, t, r) VX_BOTH3(t, t, t)
VX_BOTH4(r, r, r, r) VX_BOTH4(r, r, r, t) VX_BOTH4(r, r, t, r) VX_BOTH4(r, r, t, t)
VX_BOTH4(r, t, r, r) VX_BOTH4(r, t, r, t) VX_BOTH4(r, t, t, r) VX_BOTH4(r, t, t, t)
VX_BOTH4(t, r, r, r) VX_BOTH4(t, r, r, t) VX_BOTH4(t, r, t, r) VX_BOTH4(t, r, t, t)
VX_BOTH4(t, t, r, r) VX_BOTH4(t, t, r, t) VX_BOTH4(t, t, t, r) VX_BOTH4(t, t, t, t)

/* Five to sixteen reals. */
#define VX_P5 double x1, double x2, double x3, double x4, double x5
#define VX_A5 x1, x2, x3, x4, x5
#define VX_P6 VX_P5, double x6
#define VX_A6 VX_A5, x6
#define VX_P7 VX_P6, double x7
#define VX_A7 VX_A6, x7
#define VX_P8 VX_P7, double x8
#define VX_A8 VX_A7, x8
#define VX_P9 VX_P8, double x9
#define VX_A9 VX_A8, x9
#define VX_P10 VX_P9, double x10
#define VX_A10 VX_A9, x10
#define VX_P11 VX_P10, double x11
#define VX_A11 VX_A10, x11
#define VX_P12 VX_P11, double x12
#define VX_A12 VX_A11, x12
#define VX_P13 VX_P12, double x13
#define VX_A13 VX_A12, x13
#define VX_P14 VX_P13, double x14
#define VX_A14 VX_A13, x14
#define VX_P15 VX_P14, double x15
#define VX_A15 VX_A14, x15
#define VX_P16 VX_P15, double x16
#define VX_A16 VX_A15, x16

#define VXN(n, kinds, res)                                                                                  \
    VX_EXPORT VX_RES_##res vx_##kinds##_##res(VX_P##n)                                                      \
    {                                                                                                       \
        double values[] = {VX_A##n};                                                                        \
        VxFold f;                                                                                           \
        vx_begin(&f);                                                                                       \
        for (int i = 0; i < n; i++)                                                                         \
            vx_real(&f, values[i]);                                                                         \
        return vx_end_##res(&f);                                                                            \
    }
#define VXN_BOTH(n, kinds) VXN(n, kinds, r) VXN(n, kinds, t)

VXN_BOTH(5, rrrrr)
VXN_BOTH(6, rrrrrr)
VXN_BOTH(7, rrrrrrr)
VXN_BOTH(8, rrrrrrrr)
VXN_BOTH(9, rrrrrrrrr)
VXN_BOTH(10, rrrrrrrrrr)
VXN_BOTH(11, rrrrrrrrrrr)
VXN_BOTH(12, rrrrrrrrrrrr)
VXN_BOTH(13, rrrrrrrrrrrrr)
VXN_BOTH(14, rrrrrrrrrrrrrr)
VXN_BOTH(15, rrrrrrrrrrrrrrr)
VXN_BOTH(16, rrrrrrrrrrrrrrrr)

/* Calls of the functions above since the library was loaded. */
VX_EXPORT int vx_call_count(void)
{
    /* Reading the counter doesn't change it, and neither do the registration and thread functions
       below; vx_null_t does count. */
    return s_calls;
}

/* A text result of null. */
VX_EXPORT const char* vx_null_t(void)
{
    /* Counted by hand, since this function doesn't go through vx_begin. */
    s_calls++;
    return NULL;
}

/* The callbacks, kept at each registration. */
static VxPostEvent s_post;
/* These pointers stay null until the registration function has run, which is what
   vx_post_from_thread tests for. */
static VxCreateMap s_createMap;
static VxAddReal s_addReal;
static VxAddString s_addString;
static int s_registrations;

VX_EXPORT double vx_RegisterCallbacks_hook(void* post, void* createMap, void* addReal, void* addString)
{
    /* A later registration replaces all four pointers. The posting thread reads them without a
       lock, so don't register again while it runs. */
    s_post = (VxPostEvent)post;
    s_createMap = (VxCreateMap)createMap;
    s_addReal = (VxAddReal)addReal;
    s_addString = (VxAddString)addString;
    /* Kept apart from s_calls, so the number of registrations can be checked without disturbing
       the call count. */
    s_registrations++;
    return 0;
}

VX_EXPORT int vx_registration_count(void)
{
    return s_registrations;
}

/* Holds only the latest thread: join it before starting another, or the earlier handle is lost. */
static pthread_t s_thread;
static int s_postCount;

/* Each map: "greeting" -> "hello" and "index" -> i from the creation, "extra" -> 2.5 and "name" -> "vx"
 * added afterwards; posted as event 70. */
static void* vx_poster(void* unused)
{
    (void)unused;
    for (int i = 0; i < s_postCount; i++) {
        /* The casts matter in a variadic call: a plain int i would be passed as an int where a
           double is read, and a bare NULL may be an integer rather than a pointer. "greeting"
           carries a text, so its 0.0 is only a filler; "index" has a null text and takes its real. */
        int map = s_createMap(2, "greeting", 0.0, "hello", "index", (double)i, (const char*)NULL);
        s_addReal(map, "extra", 2.5);
        s_addString(map, "name", "vx");
        /* Posting comes last because the main thread's pass destroys the map after its event; an
           entry added later could reach a map that is already gone. */
        s_post(map, 70);
    }
    return NULL;
}

/* Starts the posting thread for n maps; 0 when the callbacks were never registered. */
VX_EXPORT double vx_post_from_thread(double n)
{
    /* All four are needed, since the thread calls them without checking again. */
    if (!s_post || !s_createMap || !s_addReal || !s_addString)
        return 0;
    /* Set before the thread is created, because the thread reads it as its loop limit. The
       fraction is dropped, so 2.9 posts two maps; zero or a negative count starts a thread that
       posts nothing, and the result is still 1. */
    s_postCount = (int)n;
    return pthread_create(&s_thread, NULL, vx_poster, NULL) == 0 ? 1 : 0;
}

VX_EXPORT double vx_join_thread(void)
{
    /* Call it once after a start that returned 1. It blocks until the loop has ended, so by then
       every map has been posted; the run test relies on this to find all twenty in a single step. */
    return pthread_join(s_thread, NULL) == 0 ? 1 : 0;
}

// string_lower and string_upper: case mapping by the environment's locale, without touching the
// process locale (which would race other threads and change the decimal point under them).
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

#include "core/builtin_record.h"
#include "core/text.h"
#include "data/builtin_result.h"
#include "data/math_builtins.h"

// Made from the environment on first use; "C" when the environment names no usable locale.
static locale_t s_caseLocale = locale_t(0);

static locale_t String_CaseLocale()
{
    if (s_caseLocale == locale_t(0)) {
        s_caseLocale = newlocale(LC_ALL_MASK, "", locale_t(0));
        if (s_caseLocale == locale_t(0))
            s_caseLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    }
    return s_caseLocale;
}

void String_ResetCaseLocale()
{
    if (s_caseLocale != locale_t(0))
        freelocale(s_caseLocale);
    s_caseLocale = locale_t(0);
}

static void String_MapCase(RValue& result, const char* text, bool lower)
{
    locale_t locale = String_CaseLocale();
    TextOut out{};
    TextOut_Bytes(&out, "", 0);
    while (*text) {
        uint32_t c = Utf8_Decode(&text);
        wint_t w = wint_t(c);
        if (lower && iswupper_l(w, locale))
            c = uint32_t(towlower_l(w, locale));
        else if (!lower && iswlower_l(w, locale))
            c = uint32_t(towupper_l(w, locale));
        TextOut_Char(&out, c);
    }
    TextOut_Finish(&out, result);
}

void F_StringLower(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    String_MapCase(result, ZyGetString(args, 0), true);
}

void F_StringUpper(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    String_MapCase(result, ZyGetString(args, 0), false);
}

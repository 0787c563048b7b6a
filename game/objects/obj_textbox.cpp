// The object obj_textbox: the dialogue box, which prepares, types, draws and turns the pages of one
// conversation and destroys itself when it is over.
#include <cmath>
#include <cstring>

#include "game/dialogue.h"

namespace {
// All three colour bytes are full, so as a sprite blend it leaves the sprite's own colours
// unchanged.
constexpr double TEXT_WHITE = 16777215;
constexpr double PI = 3.14159265358979323846;

// The value comparisons of game code on numbers.
bool NearEq(double a, double b)
{
    // Counts here are sums of fractional rates: ten additions of 0.1 give 0.9999999999999999,
    // which an exact comparison would put below 1. A difference of exactly Math_Epsilon still
    // counts as equal.
    return std::fabs(a - b) <= Math_Epsilon;
}
// Strictly less: two values within the tolerance are neither less nor greater, so exactly one of
// NearEq, NearLt and NearGt holds for a pair of ordinary numbers.
bool NearLt(double a, double b)
{
    return !NearEq(a, b) && a < b;
}
// Being the negation of NearLt, this also accepts a value that lies below b by no more than the
// tolerance.
bool NearGe(double a, double b)
{
    return !NearLt(a, b);
}
bool NearGt(double a, double b)
{
    return !NearEq(a, b) && a > b;
}

double Real(CInstance* self, const VariableNameEntry& variable)
{
    return Dialogue_SelfReal(self, variable);
}
double ValueReal(const RValue* value)
{
    return RValue_ToReal(value);
}

// variable[page] of the box.
void PageElement(CInstance* self, const VariableNameEntry& variable, GameValue& out)
{
    // The page arrays are parallel: one 0-based page number selects the text, type, voice, font,
    // portrait and the rest, so a page needs its entry at the same index in each of them.
    Dialogue_GetSelfAt(self, variable, static_cast<int32_t>(Real(self, g_var_page)), out);
}
double PageReal(CInstance* self, const VariableNameEntry& variable)
{
    GameValue value;
    PageElement(self, variable, value);
    return ValueReal(&value.v);
}

// True just in the step in which the key goes down, so a held key neither skips through pages nor
// runs the cursor along the options.
bool Pressed(CInstance* self, CInstance* other, double key)
{
    GameValue code(key), down;
    Game_Call(self, other, down, g_fn_keyboard_check_pressed, {&code.v});
    return Game_True(&down.v);
}

void PlaySound(CInstance* self, CInstance* other, const RValue* sound, double priority)
{
    GameValue level(priority), loop(0.0);
    Game_CallDrop(self, other, g_fn_audio_play_sound, {sound, &level.v, &loop.v});
}

// One scale serves both axes, and the sprite is drawn unrotated and opaque.
void DrawSpriteExt(CInstance* self, CInstance* other, const RValue* sprite, const RValue* frame, double x, double y,
                   double scale)
{
    GameValue gx(x), gy(y), sx(scale), angle(0.0), blend(TEXT_WHITE), alpha(1.0);
    Game_CallDrop(self, other, g_fn_draw_sprite_ext, {sprite, frame, &gx.v, &gy.v, &sx.v, &sx.v, &angle.v, &blend.v, &alpha.v});
}

void SetFont(CInstance* self, CInstance* other, const RValue* font)
{
    Game_CallDrop(self, other, g_fn_draw_set_font, {font});
}
void SetAlign(CInstance* self, CInstance* other, const FunctionRefEntry& setter, double align)
{
    Game_CallReal(self, other, setter, {align});
}

double SpriteMeasure(CInstance* self, CInstance* other, const FunctionRefEntry& query, double sprite)
{
    GameValue index(sprite), answer;
    Game_Call(self, other, answer, query, {&index.v});
    return ValueReal(&answer.v);
}

// The number of pages, the length of the text array.
int32_t PageCount(CInstance* self)
{
    GameValue texts;
    Game_GetSelf(self, g_var_text, texts);
    return Dialogue_Length(&texts.v);
}

// Pages count from 0: with three pages, page 2 gives 2 + 1 = 3, which is not below 3, so it is the
// last; page 1 gives 2 and is not.
bool IsLastPage(CInstance* self)
{
    return !NearLt(Real(self, g_var_page) + 1, PageCount(self));
}

// Goes to the target of a page or option: 0 the next page, another value that page; then prepares it.
// -1 destroys the box; answers false then.
bool FollowTarget(CInstance* self, CInstance* other, const RValue* target)
{
    if (Dialogue_Equal(target, -1)) {
        Game_CallDrop(self, other, g_fn_instance_destroy);
        return false;
    }
    // Because 0 stands for "the next page", page 0 cannot be named as a target. From page 7,
    // target 0 leads to page 8 and target 9 leads to page 9.
    if (Dialogue_Equal(target, 0))
        Game_SetSelfReal(self, g_var_page, Real(self, g_var_page) + 1);
    else
        Game_SetSelf(self, g_var_page, target);
    // Event type 2, number 0 is Alarm 0. It is performed at once instead of being armed, so the
    // counters, font cell and line breaks already belong to the new page when the next Draw reads
    // them.
    F_EventPerform(self, other, 2, 0);
    return true;
}

// The line-break list of the page text: the 1-based positions of the characters that begin a line.
// Every character counts one "M" cell; a word that no longer fits moves down whole. False after the
// division error (recorded while errors are caught): the page set-up ends there.
bool ComputeBreaks(CInstance* self, CInstance* other)
{
    // The margin is taken off on both sides; with the x_buffer of 30 set in Create, the text has
    // the box width less 60.
    double usable = Real(self, g_var_boxWidth) - 2 * Real(self, g_var_x_buffer);
    double cell = Real(self, g_var_charSize);
    // The width is truncated before the test, so a cell narrower than one pixel stops the set-up
    // as well as a cell of 0.
    if (Number_TruncInt64(cell) == 0) {
        RaiseError("Divide by zero");
        return false;
    }
    GameValue textNE;
    Game_GetSelf(self, g_var_text_NE, textNE);
    // This drops the previous page's list. If no word has to move down, the -1 stays, and
    // Text_Render takes it to mean a single line.
    Game_SetSelfReal(self, g_var_breakpoints, -1);
    double length = Real(self, g_var_str_len);
    int64_t passes = Number_TruncInt64(length);
    // k is the next free slot of the list, i the current character, start the position where the
    // current line began (0 for the first line) and wordEnd the position of the space that ends
    // the current word.
    double k = 0, i = 1, start = 0, wordEnd = 0;
    GameValue one(1.0);
    for (int64_t pass = 0; pass < passes; pass++) {
        // The scan runs once per word: until i reaches wordEnd, the characters belong to a word
        // already measured. A space met here ends its own scan at once, and the next pass starts
        // on the word after it.
        if (NearGe(i, wordEnd)) {
            wordEnd = i;
            // The scan stops at the text's length, so the last word ends there without a closing
            // space.
            while (NearLt(wordEnd, length)) {
                GameValue at(wordEnd), ch;
                Game_Call(self, other, ch, g_fn_string_copy, {&textNE.v, &at.v, &one.v});
                if (RValue_Kind(&ch.v) == VALUE_STRING && ch.v.str && std::strcmp(ch.v.str->text, " ") == 0)
                    break;
                wordEnd += 1;
            }
            // With "aaa bbb ccc", a cell of 10 and 60 usable pixels, the first word ends at 4 and
            // gives 40, which fits. The second ends at 8 and gives 80, so a line begins at 5. The
            // third ends at 11, and (11 - 5) * 10 = 60 reaches the limit, so another begins at 9.
            // The list is 5, 9. Breaks fall where a scan starts, so a long word is not cut in its
            // middle.
            if (NearGe((wordEnd - start) * cell, usable)) {
                start = i;
                GameValue position(i);
                Game_SetSelfAt(self, g_var_breakpoints, static_cast<int32_t>(k), &position.v);
                k += 1;
            }
        }
        i += 1;
    }
    return true;
}

// The typewriter's voice blip: the page speaker's sound, and the count from which the next may play.
void Blip(CInstance* self, CInstance* other, double count)
{
    GameValue voice;
    PageElement(self, g_var_voice, voice);
    PlaySound(self, other, &voice.v, 1);
    // The next blip has to wait until the count is about two characters further; at half a
    // character a frame that is four frames.
    Game_SetSelfReal(self, g_var_audio_c, count + 2);
}

// One frame of typing: the speed schedule, the count, the punctuation rests, the voice and the
// talking portrait.
void Typewriter_Step(CInstance* self, CInstance* other)
{
    double count = Real(self, g_var_charCount);
    GameValue pause;
    Game_GetSelf(self, g_var_pause, pause);
    // A finished page or a punctuation rest stops the whole step, talking portrait included.
    // Before any page is prepared str_len is -1, so a count of 0 is already "finished" and nothing
    // is typed.
    if (!NearLt(count, Real(self, g_var_str_len)) || Game_True(&pause.v))
        return;
    GameValue speeds;
    PageElement(self, g_var_text_speed, speeds);
    double k = Real(self, g_var_text_speed_c);
    // The schedule is a flat list of position and rate pairs, text_speed_al counts the pairs, and
    // k is the pair in force. The test keeps the read of pair k + 1 inside the list.
    if (NearLt(k + 1, Real(self, g_var_text_speed_al))) {
        GameValue position;
        Dialogue_Element(&speeds.v, static_cast<int32_t>(2 * (k + 1)), position);
        // The switch needs the count to equal the next pair's position, so the rate before it has
        // to land there. With 1, 0.5, 10, 0.1 and no rests, twenty frames of 0.5 reach 10; then k
        // becomes 1 and the rate is element 3, or 0.1.
        if (Dialogue_Equal(&position.v, count)) {
            k += 1;
            Game_SetSelfReal(self, g_var_text_speed_c, k);
        }
    }
    // The first pair's rate applies from the start of the page, since its position is not looked
    // at.
    GameValue rate;
    Dialogue_Element(&speeds.v, static_cast<int32_t>(2 * k + 1), rate);
    count += ValueReal(&rate.v);
    Game_SetSelfReal(self, g_var_charCount, count);

    // The newest visible character is the floor of the count, so at a rate of 0.5 the same
    // character is examined on two frames running.
    GameValue textNE, at(std::floor(count)), ch;
    Game_GetSelf(self, g_var_text_NE, textNE);
    Game_Call(self, other, ch, g_fn_string_char_at, {&textNE.v, &at.v});
    const char* c = RValue_Kind(&ch.v) == VALUE_STRING && ch.v.str ? ch.v.str->text : "";
    // A space has already been counted above; it just makes no sound and moves no mouth.
    if (std::strcmp(c, " ") == 0)
        return;
    // A comma or full stop rests typing for 10 steps, a question or exclamation mark for 20, and
    // any other character not at all.
    double rest = std::strcmp(c, ",") == 0 || std::strcmp(c, ".") == 0   ? 10
                  : std::strcmp(c, "?") == 0 || std::strcmp(c, "!") == 0 ? 20
                                                                         : 0;
    if (rest != 0) {
        // The pause flag holds typing back until Alarm 1 clears it, so the flag and the alarm have
        // to be set together; a flag without its alarm would leave the page waiting for the
        // confirm key.
        Game_SetSelfReal(self, g_var_pause, 1);
        GameValue steps(rest);
        Game_SetSelfAt(self, g_var_alarm, 1, &steps.v);
        return;
    }
    GameValue talk;
    PageElement(self, g_var_portrait_talk, talk);
    // Without a talking portrait, any character that gets this far may sound the voice; with one,
    // just the vowels do.
    if (Dialogue_Equal(&talk.v, -1)) {
        if (NearGe(count, Real(self, g_var_audio_c)))
            Blip(self, other, count);
        return;
    }
    double scale = Real(self, g_var_scale);
    // The portrait stands to the left of the box, so its left edge is one portrait width before
    // pos_x. The page's offsets are in unscaled sprite pixels, hence the multiplication: an offset
    // of 26 at scale 3 moves the mouth 78 pixels. An offset of -1 means none.
    double x = Real(self, g_var_pos_x) - Real(self, g_var_portraitWidth), y = Real(self, g_var_pos_y);
    GameValue offset;
    PageElement(self, g_var_portrait_talk_x, offset);
    if (!Dialogue_Equal(&offset.v, -1))
        x += ValueReal(&offset.v) * scale;
    PageElement(self, g_var_portrait_talk_y, offset);
    if (!Dialogue_Equal(&offset.v, -1))
        y += ValueReal(&offset.v) * scale;
    // Consonants let the mouth animation run on at the page's own speed; a vowel replaces the
    // result with the open-mouth frame.
    double frame = Real(self, g_var_portrait_talk_c) + PageReal(self, g_var_portrait_talk_s);
    GameValue lower;
    Game_Call(self, other, lower, g_fn_string_lower, {&ch.v});
    const char* l = RValue_Kind(&lower.v) == VALUE_STRING && lower.v.str ? lower.v.str->text : "";
    // The length test has to come first: strchr also finds the terminating zero, so an empty
    // string would otherwise pass as a vowel. It also keeps out characters of more than one byte.
    if (std::strlen(l) == 1 && std::strchr("aeiou", l[0])) {
        frame = Real(self, g_var_open_mouth_frame);
        if (NearGt(count, Real(self, g_var_audio_c)))
            Blip(self, other, count);
    }
    if (NearGt(frame, PageReal(self, g_var_portrait_talk_n)))
        frame = 0;
    Game_SetSelfReal(self, g_var_portrait_talk_c, frame);
    GameValue shown(frame);
    // The mouth appears just on frames that get here; spaces, rests and a finished page return
    // earlier and leave it undrawn.
    DrawSpriteExt(self, other, &talk.v, &shown.v, x, y, scale);
}

// make_colour_hsv(h, 255, 255) of the whole hues the rainbow effects have asked for, by hue: a letter's
// lower edge has the hue of the upper edge 34 or 45 letters on, and the next frame moves every hue on
// by one, so a page's colours are made once and then found. The colour is the builtin's answer for the
// hue alone, whatever asked for it and when.
struct HueMemo {
    // This has to stay a power of two, because Hue finds the slot by masking with SIZE - 1.
    static constexpr int32_t SIZE = 512;
    double hue[SIZE];
    // Hue stores nothing but plain numbers here, so the static table has no reference to release
    // or to show the collector.
    RValue colour[SIZE];
    // Needed to tell an unused slot from a stored hue of 0, as the static table starts out all
    // zero.
    bool made[SIZE];
};
HueMemo s_hues;

// The per-frame state of the text render, read once from the box.
struct RenderState {
    double posX, posY, xBuffer, yBuffer, charSize, stringHeight, t, freq, amplitude, roomSpeed;
    // These count pairs, not array elements: a list of four numbers has a count of 2.
    double effectsCount, coloursCount;
    GameValue effects, colours, breaks;
};

// The character at 1-based position i of a UTF-8 text, walking on from the previous position.
struct LetterCursor {
    // Borrowed, not copied: the string value it points into has to stay alive and unchanged while
    // the cursor walks.
    const char* text;
    // A byte offset, which runs ahead of the character position as soon as the text holds a
    // character of several bytes.
    size_t at = 0;
    // The next character into buffer (empty past the end).
    void Next(char* buffer)
    {
        // At the terminating zero the length stays 0, so the buffer becomes empty and the cursor
        // stands still; further calls keep answering an empty character instead of reading past
        // the text.
        size_t length = 0;
        if (text[at]) {
            length = 1;
            // Bytes of the form 10xxxxxx continue a character: for the bytes C3 A9 the second one
            // matches, giving a length of 2. At most four bytes are taken, so with the terminator
            // the caller's buffer needs room for five.
            while (text[at + length] && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80 && length < 4)
                length++;
        }
        std::memcpy(buffer, text + at, length);
        buffer[length] = 0;
        at += length;
    }
};

// The colour of hue h at full saturation and value, as make_colour_hsv answers it; a whole hue is
// asked once. `scratch` holds an answer that is no number.
const RValue* Hue(CInstance* self, CInstance* other, HueMemo& memo, double h, GameValue& scratch)
{
    // The size limit keeps the conversion to a 64-bit integer below exact.
    bool whole = h == std::floor(h) && std::fabs(h) < 1e15;
    int32_t at = whole ? int32_t(int64_t(h) & (HueMemo::SIZE - 1)) : 0;
    // Hues 512 apart share a slot, for example 88 and 600, so the stored hue has to be compared
    // too. A miss overwrites the slot with the newer hue.
    if (whole && memo.made[at] && memo.hue[at] == h)
        return &memo.colour[at];
    RValue hue = Game_Number(h), full = Game_Number(255), answer = {{0}, 0, VALUE_UNDEFINED};
    RValue* args[3] = {&hue, &full, &full};
    CallBuiltinByIndex(self, other, answer, 3, g_fn_make_colour_hsv.index, args);
    // A fractional hue or an answer that is no number goes round the table. The returned pointer
    // then lives as long as the caller's scratch value, so the two colours of one letter need a
    // scratch each.
    if (!whole || answer.kind != VALUE_REAL) {
        scratch.v = answer; // scratch is fresh: it held nothing to release
        return &scratch.v;
    }
    memo.hue[at] = h;
    memo.colour[at] = answer;
    memo.made[at] = true;
    return &memo.colour[at];
}

// Draws one letter in its cell, whose top left corner is (X, Y), in the manner chosen by the
// effect number. A number that matches none of the branches for 0 to 7 draws nothing.
void DrawLetter(CInstance* self, CInstance* other, const RenderState& r, double effect, double colour, double i,
                const RValue* letter, double X, double Y)
{
    // Numbers hold nothing the collector must see: the letter's values need no roots.
    RValue c = Game_Number(colour), one = Game_Number(1);
    RValue* shown = const_cast<RValue*>(letter);
    // Adding the letter's position shifts the phase from letter to letter, so the motion travels
    // along the line. With a freq of 2, a full turn takes as many drawn frames as the room speed:
    // at 60, t + i = 30 gives PI and 60 gives 2 PI.
    double theta = (r.t + i) * PI * r.freq / r.roomSpeed;
    // The first colour goes to the two upper corners and the second to the two lower ones, which
    // is how the rainbow effects get their vertical blend.
    auto plain = [&](double x, double y, const RValue* c1, const RValue* c2, RValue* alpha) {
        RValue gx = Game_Number(x), gy = Game_Number(y);
        RValue* top = const_cast<RValue*>(c1);
        RValue* bottom = const_cast<RValue*>(c2);
        RValue* args[8] = {&gx, &gy, shown, top, top, bottom, bottom, alpha};
        Game_CallDropValues(self, other, g_fn_draw_text_color, 8, args);
    };
    auto random = [&]() { return Game_CallReal(self, other, g_fn_random_range, {-1.0, 1.0}); };
    // Centred alignment together with the cell's middle makes the letter turn and shrink about its
    // own centre. The alignment has to return to 0 afterwards, since the plain letters are placed
    // by their top left corner.
    auto turned = [&](double scale, double angle) {
        SetAlign(self, other, g_fn_draw_set_halign, 1);
        SetAlign(self, other, g_fn_draw_set_valign, 1);
        RValue gx = Game_Number(X + r.charSize / 2), gy = Game_Number(Y + r.stringHeight / 2), s = Game_Number(scale),
               a = Game_Number(angle);
        RValue* args[11] = {&gx, &gy, shown, &s, &s, &a, &c, &c, &c, &c, &one};
        Game_CallDropValues(self, other, g_fn_draw_text_transformed_color, 11, args);
        SetAlign(self, other, g_fn_draw_set_halign, 0);
        SetAlign(self, other, g_fn_draw_set_valign, 0);
    };
    if (NearEq(effect, 0)) {
        plain(X, Y, &c, &c, &one);
    } else if (NearEq(effect, 1)) {
        // Two separate statements fix the order in which the random numbers are drawn; as calls
        // inside one argument list their order would be left to the compiler.
        double dx = random();
        double dy = random();
        plain(X + dx, Y + dy, &c, &c, &one);
    } else if (NearEq(effect, 2)) {
        // The letter's position is not part of this phase, so all letters with this effect rise
        // and fall together, unlike the travelling wave of effect 4.
        plain(X, Y + std::sin(r.t * PI * r.freq / r.roomSpeed) * r.amplitude, &c, &c, &one);
    } else if (NearEq(effect, 3) || NearEq(effect, 4)) {
        GameValue upper, lower;
        // Both pointers may lead into the shared table. The two hues are 34 or 45 apart, less than
        // its 512 slots, so making the lower colour cannot overwrite the upper one.
        const RValue* c1 = Hue(self, other, s_hues, r.t + i, upper);
        const RValue* c2 = Hue(self, other, s_hues, r.t + i + (NearEq(effect, 3) ? 34 : 45), lower);
        plain(X, NearEq(effect, 3) ? Y : Y + std::sin(theta) * r.amplitude, c1, c2, &one);
    } else if (NearEq(effect, 5)) {
        // The letter swings between -20 and 20 degrees at full size.
        turned(1, std::sin(theta) * 20);
    } else if (NearEq(effect, 6)) {
        // The absolute value keeps the scale between 0 and 1, so the letter shrinks to nothing and
        // grows again without being mirrored.
        turned(std::fabs(std::sin(theta)), 0);
    } else if (NearEq(effect, 7)) {
        // The sum can lie anywhere from -2 to 2, and its random part is new on each frame, which
        // makes the letter flicker around a slow pulse.
        RValue alpha = Game_Number(std::sin(theta) + random());
        plain(X, Y, &c, &c, &alpha);
    }
}

// Draws the shown characters of the page one cell each, with their colours, effects and line breaks.
void Text_Render(CInstance* self, CInstance* other)
{
    RenderState r;
    r.posX = Real(self, g_var_pos_x);
    r.posY = Real(self, g_var_pos_y);
    r.xBuffer = Real(self, g_var_x_buffer);
    r.yBuffer = Real(self, g_var_y_buffer);
    r.charSize = Real(self, g_var_charSize);
    r.stringHeight = Real(self, g_var_stringHeight);
    r.freq = Real(self, g_var_freq);
    r.amplitude = Real(self, g_var_amplitude);
    r.effectsCount = Real(self, g_var_effects_al);
    r.coloursCount = Real(self, g_var_text_col_al);
    Game_GetSelf(self, g_var_effects_p, r.effects);
    Game_GetSelf(self, g_var_text_col_p, r.colours);
    Game_GetSelf(self, g_var_breakpoints, r.breaks);
    GameValue roomSpeed;
    Game_GetSelf(self, g_var_room_speed, roomSpeed);
    r.roomSpeed = ValueReal(&roomSpeed.v);

    // These hold for the letters before the first pair of each list; a page with empty lists is
    // drawn entirely in them.
    double colour = Real(self, g_var_default_col), effect = 0;
    double column = 0, line = 0;
    int32_t e = 0, k = 0;
    // A count of -1 means the page has no breaks, which keeps nextBreak from being looked at
    // below.
    double breakCount = -1, nextBreak = 0;
    int32_t breakIndex = 0;
    double x0 = r.posX + r.xBuffer, y0 = r.posY + r.yBuffer - 4;
    if (!Dialogue_Equal(&r.breaks.v, -1)) {
        breakCount = Dialogue_Length(&r.breaks.v);
        GameValue first;
        Dialogue_Element(&r.breaks.v, 0, first);
        nextBreak = ValueReal(&first.v);
        // The first break is already loaded into nextBreak, so the index points to the one after
        // it.
        breakIndex = 1;
    }
    // One tick per drawn frame, typed or not. Page set-up does not reset it, so the effects keep
    // their motion across a page turn.
    r.t = Real(self, g_var_t) + 1;
    Game_SetSelfReal(self, g_var_t, r.t);

    GameValue textNE;
    Game_GetSelf(self, g_var_text_NE, textNE);
    LetterCursor cursor{RValue_Kind(&textNE.v) == VALUE_STRING && textNE.v.str ? textNE.v.str->text : ""};
    // A character that is partly counted is not shown yet: a count of 7.5 draws seven letters. The
    // count can also pass the text's end by one after a closing punctuation rest; the cursor then
    // yields an empty letter.
    double count = std::floor(Real(self, g_var_charCount));
    // A one-byte letter's text is the runtime's shared one; a longer one is made for its cell.
    GameValue longer;
    const RValue* shown = nullptr;
    for (double i = 1; i <= count; i += 1) {
        char buffer[8];
        cursor.Next(buffer);
        unsigned char first = static_cast<unsigned char>(buffer[0]);
        // The empty letter past the end takes this path too, as its first byte is 0.
        if (first < 128 && (first == 0 || buffer[1] == 0)) {
            shown = RefString_OneByteValue(first);
        } else {
            // The same value is refilled for each such letter, so a pointer to it is good just
            // until the next one; the letter is drawn before that.
            longer.SetText(buffer);
            shown = &longer.v;
        }
        const RValue* letter = shown;
        // The pairs' elements are read where they are: nothing between the read and its use runs a
        // script that could change the arrays.
        if (e < r.effectsCount && Dialogue_Equal(RValue_IndexArray(&r.effects.v, 2 * e), i)) {
            // The index moves on just when its position is met, so the pairs have to be in
            // ascending order. With 13, 1, 18, 0 letters 13 to 17 get effect 1 and letter 18
            // returns to effect 0.
            effect = ValueReal(RValue_IndexArray(&r.effects.v, 2 * e + 1));
            e++;
        }
        if (k < r.coloursCount && Dialogue_Equal(RValue_IndexArray(&r.colours.v, 2 * k), i)) {
            colour = ValueReal(RValue_IndexArray(&r.colours.v, 2 * k + 1));
            k++;
        }
        // The line changes before the letter is drawn, so the letter at the break position is
        // itself the first of the new line.
        if (!NearEq(breakCount, -1) && NearEq(i, nextBreak)) {
            line += 1;
            column = 0;
            // After the last break nextBreak keeps its old value, which the rising i has already
            // passed, so it cannot match again.
            if (breakIndex < breakCount) {
                nextBreak = ValueReal(RValue_IndexArray(&r.breaks.v, breakIndex));
                breakIndex++;
            }
        }
        DrawLetter(self, other, r, effect, colour, i, letter, x0 + column * r.charSize - 28,
                   y0 + line * r.stringHeight - 540);
        column += 1;
    }
    if (shown)
        Game_SetSelf(self, g_var_letter, shown);
}

// The options of a choice page, the highlighted one in the choice or the selection colour.
void DrawChoices(CInstance* self, CInstance* other)
{
    // On a choice page the text entry is itself an array holding one label per option.
    GameValue entries;
    PageElement(self, g_var_text, entries);
    int32_t n = Dialogue_Length(&entries.v);
    double width = Real(self, g_var_boxWidth) - 2 * Real(self, g_var_x_buffer);
    double x = Real(self, g_var_pos_x) + Real(self, g_var_x_buffer) - 10;
    double top = Real(self, g_var_pos_y) + Real(self, g_var_y_buffer) + 5;
    double lineHeight = Real(self, g_var_stringHeight);
    double choice = Real(self, g_var_choice);
    GameValue chosen;
    Game_GetSelf(self, g_var_chosen, chosen);
    // Counts the extra rows taken by wrapped labels above the current one. If the first of three
    // labels is too wide, they start on rows 0, 2 and 3.
    double j = 0;
    for (int32_t i = 0; i < n; i++) {
        // Options other than the highlighted one stay at colour 0, which is black.
        double colour = 0;
        if (NearEq(i, choice))
            colour = Real(self, Game_True(&chosen.v) ? g_var_select_col : g_var_choice_col);
        GameValue entry, label, star("* ");
        Dialogue_Element(&entries.v, i, entry);
        RValue_Add(label.Out(), &star.v, &entry.v);
        GameValue gx(x), gy(top + (i + j) * lineHeight - 550), separation(lineHeight), w(width), c(colour), one(1.0);
        Game_CallDrop(self, other, g_fn_draw_text_ext_color,
                      {&gx.v, &gy.v, &label.v, &separation.v, &w.v, &c.v, &c.v, &c.v, &c.v, &one.v});
        GameValue labelWidth;
        // The measured text includes the "* " and uses the font that Draw selected before calling.
        // One extra row is added per wide label, so the spacing allows a label two rows.
        Game_Call(self, other, labelWidth, g_fn_string_width, {&label.v});
        if (NearGt(ValueReal(&labelWidth.v), width))
            j += 1;
    }
}

} // namespace

// Pre-Create only performs the parent's Pre-Create.
GAME_FUNCTION(qsl_Object_obj_textbox_PreCreate_0)
{
    GAME_FRAME();
    F_EventInherited(self, other);
}

// Refuses a second box (or a box while two text events exist); otherwise sets the controls, the look,
// the layout from the GUI and sprite sizes, and the empty page state.
GAME_FUNCTION(qsl_Object_obj_textbox_Create_0)
{
    GAME_FRAME();
    // The new box is already among the instances counted, hence the comparison with 1 and not with
    // 0.
    if (Dialogue_InstanceNumber(self, other, OBJECT_obj_textevent) > 1
        || Dialogue_InstanceNumber(self, other, OBJECT_obj_textbox) > 1) {
        // Destroying the instance does not end the event, so the return is what keeps the refused
        // box from being set up.
        Game_CallDrop(self, other, g_fn_instance_destroy);
        return;
    }
    struct Setting {
        const VariableNameEntry* variable;
        double value;
    };
    const double scale = 3;
    // The first three are key codes: 32 is Space, 87 is W and 83 is S, which the prompts at the
    // end of Draw name in words, so both change together. Colours keep red in the lowest byte:
    // 4235519 is hex 40A0FF, an orange, and 65535 is yellow. For the portraits -1 means none.
    const Setting look[] = {
        {&g_var_interact_key, 32},      {&g_var_up_key, 87},          {&g_var_down_key, 83},
        {&g_var_scale, scale},          {&g_var_x_buffer, 10 * scale}, {&g_var_y_buffer, 7 * scale},
        {&g_var_dialogue_box, 31},      {&g_var_portrait_frame, 35},  {&g_var_name_box, 36},
        {&g_var_finished_effect, 41},   {&g_var_emote_sprite, 37},    {&g_var_choice_snd_effect, 13},
        {&g_var_select_snd_effect, 8},  {&g_var_priority_snd_effect, 5}, {&g_var_name_font, 3},
        {&g_var_open_mouth_frame, 1},   {&g_var_default_col, 0},      {&g_var_choice_col, 4235519},
        {&g_var_select_col, 65535},     {&g_var_name_col, 4235519},   {&g_var_amplitude, 4},
        {&g_var_freq, 2},               {&g_var_portrait_talk, -1},   {&g_var_portrait_talk_n, -1},
        {&g_var_portrait_talk_s, -1},   {&g_var_portrait_talk_c, 0},  {&g_var_portrait_idle, -1},
        {&g_var_portrait_idle_n, -1},   {&g_var_portrait_idle_s, -1}, {&g_var_portrait_idle_c, 0},
        {&g_var_emotes, -1},            {&g_var_speaker, DIALOGUE_NOONE},
    };
    for (const Setting& s : look)
        Game_SetSelfReal(self, *s.variable, s.value);

    // The sprite numbers 31, 35, 36 and 41 measured from here on repeat those in the table above;
    // replacing a sprite there needs the same change here, or the layout keeps the old one's size.
    double boxHeight = SpriteMeasure(self, other, g_fn_sprite_get_height, 31) * scale;
    double boxWidth = SpriteMeasure(self, other, g_fn_sprite_get_width, 31) * scale;
    GameValue guiWidth, guiHeight, roomSpeed;
    Game_Call(self, other, guiWidth, g_fn_display_get_gui_width);
    Game_Call(self, other, guiHeight, g_fn_display_get_gui_height);
    Game_GetSelf(self, g_var_room_speed, roomSpeed);
    double gbDiff = ValueReal(&guiWidth.v) - boxWidth;
    double portraitWidth = SpriteMeasure(self, other, g_fn_sprite_get_width, 35) * scale;
    // Centres the portrait and the box as one group. With a GUI of 1024, a box of 600 and a
    // portrait of 100, the gap is 424 and posX is 212 + 50 = 262: the portrait covers 162 to 262,
    // the box 262 to 862, and 162 remains on each side.
    double posX = gbDiff / 2 + portraitWidth / 2;
    double posY = ValueReal(&guiHeight.v) - boxHeight - 8;
    double nameBoxX = posX + 8 * scale, nameBoxY = posY - 23 * scale;
    // The marker's sprite speed is divided by the room speed to get frames per step: 15 at a room
    // speed of 60 gives 0.25. The later rows, from the text on, are single placeholder values for
    // variables that are otherwise read by page.
    const Setting layout[] = {
        {&g_var_boxHeight, boxHeight},
        {&g_var_boxWidth, boxWidth},
        {&g_var_gui_width, ValueReal(&guiWidth.v)},
        {&g_var_gui_height, ValueReal(&guiHeight.v)},
        {&g_var_gb_diff, gbDiff},
        {&g_var_portraitWidth, portraitWidth},
        {&g_var_finishede_num, SpriteMeasure(self, other, g_fn_sprite_get_number, 41)},
        {&g_var_finishede_spd, SpriteMeasure(self, other, g_fn_sprite_get_speed, 41) / ValueReal(&roomSpeed.v)},
        {&g_var_pos_x, posX},
        {&g_var_pos_y, posY},
        {&g_var_name_box_x, nameBoxX},
        {&g_var_name_box_y, nameBoxY},
        {&g_var_name_box_text_x, nameBoxX + SpriteMeasure(self, other, g_fn_sprite_get_width, 36) * scale / 2},
        {&g_var_name_box_text_y, nameBoxY + 7 * scale},
        {&g_var_page, 0},
        {&g_var_charCount, 0},
        {&g_var_str_len, -1},
        {&g_var_text_NE, -1},
        {&g_var_breakpoints, -1},
        {&g_var_text_speed_c, 0},
        {&g_var_audio_c, 0},
        {&g_var_letter, 0},
        {&g_var_pause, 0},
        {&g_var_t, 0},
        {&g_var_charSize, 1},
        {&g_var_stringHeight, 1},
        {&g_var_choice, 0},
        {&g_var_chosen, 0},
        {&g_var_text, -1},
        {&g_var_type, 0},
        {&g_var_nextline, 0},
        {&g_var_text_speed, 0},
        {&g_var_text_col, TEXT_WHITE},
        {&g_var_emotion, 0},
        {&g_var_portrait, 1},
        {&g_var_voice, 1},
        {&g_var_font, 1},
    };
    for (const Setting& s : layout)
        Game_SetSelfReal(self, *s.variable, s.value);
}

// Prepares the current page: counters back to 0, its schedules, the box's place, the font's cell, the
// text and its line breaks (text pages), and an emote over the speaker when the page has one.
GAME_FUNCTION(qsl_Object_obj_textbox_Alarm_0)
{
    GAME_FRAME();
    // audio_c belongs in this list because it holds a character count of the page before: left at
    // 40, it would keep the new page silent until its own count got there.
    const VariableNameEntry* counters[] = {&g_var_charCount,       &g_var_finishede_count, &g_var_portrait_talk_c,
                                           &g_var_portrait_idle_c, &g_var_text_speed_c,    &g_var_audio_c};
    for (const VariableNameEntry* counter : counters)
        Game_SetSelfReal(self, *counter, 0);
    GameValue effects, colours, speeds;
    PageElement(self, g_var_effects, effects);
    PageElement(self, g_var_text_col, colours);
    PageElement(self, g_var_text_speed, speeds);
    Game_SetSelf(self, g_var_effects_p, &effects.v);
    Game_SetSelf(self, g_var_text_col_p, &colours.v);
    // The lists are flat pairs, so half the length is the number of entries: 13, 1, 18, 0 gives 2.
    auto pairs = [&](const RValue* array) {
        GameValue length;
        Game_Call(self, other, length, g_fn_array_length_1d, {array});
        return ValueReal(&length.v) / 2;
    };
    Game_SetSelfReal(self, g_var_text_speed_al, pairs(&speeds.v));
    Game_SetSelfReal(self, g_var_effects_al, pairs(&effects.v));
    Game_SetSelfReal(self, g_var_text_col_al, pairs(&colours.v));

    GameValue portrait;
    PageElement(self, g_var_portrait, portrait);
    // Recomputed for each page, since pages with and without a portrait may alternate. Just the
    // horizontal place changes; pos_y and the name plate stay where Create put them.
    double half = Real(self, g_var_gb_diff) / 2;
    Game_SetSelfReal(self, g_var_pos_x, half + (Dialogue_Equal(&portrait.v, -1) ? 144 : Real(self, g_var_portraitWidth) / 2));

    GameValue font, m("M"), width;
    PageElement(self, g_var_font, font);
    GameValue whole(static_cast<double>(Number_TruncInt64(ValueReal(&font.v))));
    // The font has to be selected before the measurement, because string_width answers for the
    // current font. The width of "M" becomes the cell of every letter on the page.
    SetFont(self, other, &whole.v);
    Game_Call(self, other, width, g_fn_string_width, {&m.v});
    Game_SetSelf(self, g_var_charSize, &width.v);

    GameValue type;
    PageElement(self, g_var_type, type);
    // A choice page skips this, so text_NE and str_len keep the values of an earlier text page
    // while the count is back at 0.
    if (Dialogue_Equal(&type.v, 0)) {
        GameValue text, length;
        PageElement(self, g_var_text, text);
        Game_SetSelf(self, g_var_text_NE, &text.v);
        Game_Call(self, other, length, g_fn_string_length, {&text.v});
        Game_SetSelf(self, g_var_str_len, &length.v);
        // Has to come after charSize, text_NE and str_len are stored, since it reads all three.
        // When it fails, the page gets no emote either.
        if (!ComputeBreaks(self, other))
            return;
    }

    GameValue emotes;
    Game_GetSelf(self, g_var_emotes, emotes);
    // A single -1 means the conversation has no emotes at all; the test further down does the same
    // for one page.
    if (Dialogue_Equal(&emotes.v, -1))
        return;
    GameValue frame;
    PageElement(self, g_var_emotes, frame);
    if (Dialogue_Equal(&frame.v, -1))
        return;
    GameValue speaker, sx, sy, sh, ey, layer("Text"), object(static_cast<double>(OBJECT_obj_emote)), made;
    PageElement(self, g_var_speaker, speaker);
    Dialogue_GetOf(&speaker.v, g_var_x, sx);
    Dialogue_GetOf(&speaker.v, g_var_y, sy);
    Dialogue_GetOf(&speaker.v, g_var_sprite_height, sh);
    // Two pixels above the speaker's height: a speaker at y 200 with a height of 32 puts the emote
    // at 166.
    ey.SetReal(ValueReal(&sy.v) - ValueReal(&sh.v) - 2);
    Game_Call(self, other, made, g_fn_instance_create_layer, {&sx.v, &ey.v, &layer.v, &object.v});
    GameValue sheet;
    Game_GetSelf(self, g_var_emote_sprite, sheet);
    // Creation has already run the emote's own Create, which chose the timed mode and no creator,
    // so these values have to be written afterwards. Mode 1 makes it wait for the interact key,
    // and its image speed of 0 keeps it on the frame chosen here.
    Game_With(self, other, &made.v, [&](CInstance* s, CInstance*) {
        Game_SetSelf(s, g_var_sprite_index, &sheet.v);
        Game_SetSelf(s, g_var_image_index, &frame.v);
        Game_SetSelf(s, g_var_creator, &speaker.v);
        Game_SetSelfReal(s, g_var_mode, 1);
        return true;
    });
}

// The end of a punctuation rest: typing goes on one character further.
GAME_FUNCTION(qsl_Object_obj_textbox_Alarm_1)
{
    GAME_FRAME();
    Game_SetSelfReal(self, g_var_pause, 0);
    // The extra character takes the count off the punctuation mark. At a rate of 0.5 with a comma
    // at 6, the rest begins at 6.0 and ends at 7.0; without the addition the next count of 6.5
    // would find the comma again and rest once more.
    Game_SetSelfReal(self, g_var_charCount, Real(self, g_var_charCount) + 1);
}

// Resolves a confirmed option: its script, then its target page (the box goes after a last page or at
// -1), and the cursor back to the first option.
GAME_FUNCTION(qsl_Object_obj_textbox_Alarm_2)
{
    GAME_FRAME();
    GameValue entry;
    PageElement(self, g_var_executeScript, entry);
    // Taken once, before the option's script runs, so that the script and the target page belong
    // to the same option.
    int32_t choice = static_cast<int32_t>(Real(self, g_var_choice));
    if (Dialogue_IsArray(&entry.v)) {
        GameValue option;
        Dialogue_Element(&entry.v, choice, option);
        // Runs while page still names the choice page. On the demonstration's page 7 the second
        // option, number 1, stores "green" and then follows target 9 of the pair 8, 9.
        Dialogue_RunEntry(self, other, &option.v);
    }
    if (!IsLastPage(self)) {
        GameValue targets, target;
        PageElement(self, g_var_nextline, targets);
        Dialogue_Element(&targets.v, choice, target);
        if (!FollowTarget(self, other, &target.v))
            return;
    } else {
        Game_CallDrop(self, other, g_fn_instance_destroy);
    }
    // Cleared after the page has moved on, because Step ignores the keys of a choice page while it
    // is set.
    Game_SetSelfReal(self, g_var_chosen, 0);
    Game_SetSelfReal(self, g_var_choice, 0);
}

// Reads the keys: reveals or turns a text page; moves, confirms and wraps the cursor of a choice page.
GAME_FUNCTION(qsl_Object_obj_textbox_Step_0)
{
    GAME_FRAME();
    GameValue type;
    PageElement(self, g_var_type, type);
    // Key 13 is Enter, which confirms in addition to the configured interact key.
    bool confirm = Pressed(self, other, Real(self, g_var_interact_key)) || Pressed(self, other, 13);
    if (Dialogue_Equal(&type.v, 0)) {
        if (!confirm)
            return;
        // The first press on an unfinished page just reveals the rest of it; turning the page
        // takes a second press.
        if (NearLt(Real(self, g_var_charCount), Real(self, g_var_str_len))) {
            GameValue textNE, length;
            Game_GetSelf(self, g_var_text_NE, textNE);
            Game_Call(self, other, length, g_fn_string_length, {&textNE.v});
            Game_SetSelf(self, g_var_charCount, &length.v);
            return;
        }
        // Decided before the page's script runs, so a change the script makes to the page number
        // or the texts does not alter it.
        bool last = IsLastPage(self);
        // A page script may close the box (opening another conversation): the turn still goes on, on
        // the closed box, as script code does after instance_destroy.
        F_EventPerform(self, other, 7, 10);
        // A last page closes the box without looking at its target. A page in the middle ends the
        // conversation with a target of -1 instead.
        if (last) {
            Game_CallDrop(self, other, g_fn_instance_destroy);
            return;
        }
        GameValue target;
        PageElement(self, g_var_nextline, target);
        FollowTarget(self, other, &target.v);
        return;
    }

    GameValue chosen;
    Game_GetSelf(self, g_var_chosen, chosen);
    // From the confirmation until Alarm 2 has resolved it, the cursor stays put and a second
    // confirmation is ignored.
    if (Game_True(&chosen.v))
        return;
    GameValue options;
    PageElement(self, g_var_text, options);
    int32_t n = Dialogue_Length(&options.v);
    if (confirm) {
        Game_SetSelfReal(self, g_var_chosen, 1);
        // The ten steps before Alarm 2 are the time in which DrawChoices shows the option in the
        // selection colour.
        GameValue steps(10.0);
        Game_SetSelfAt(self, g_var_alarm, 2, &steps.v);
        GameValue sound;
        Game_GetSelf(self, g_var_select_snd_effect, sound);
        PlaySound(self, other, &sound.v, Real(self, g_var_priority_snd_effect));
    }
    // Codes 40 and 38 are the down and up arrows, accepted beside the configured keys. Pressing
    // both directions in one step cancels out and makes no sound.
    double down = Pressed(self, other, Real(self, g_var_down_key)) || Pressed(self, other, 40) ? 1 : 0;
    double up = Pressed(self, other, Real(self, g_var_up_key)) || Pressed(self, other, 38) ? 1 : 0;
    double choice = Real(self, g_var_choice);
    if (!NearEq(down - up, 0)) {
        choice += down - up;
        Game_SetSelfReal(self, g_var_choice, choice);
        GameValue sound;
        Game_GetSelf(self, g_var_choice_snd_effect, sound);
        PlaySound(self, other, &sound.v, Real(self, g_var_priority_snd_effect));
    }
    // With two options, moving down from 1 gives 2, above n - 1, and returns to 0; moving up from
    // 0 gives -1 and lands on 1.
    if (NearLt(choice, 0))
        Game_SetSelfReal(self, g_var_choice, n - 1);
    else if (NearGt(choice, n - 1))
        Game_SetSelfReal(self, g_var_choice, 0);
}

// Draws the box, the portrait layers, the name plate, the options or the typed text with the finished
// marker, and the two key prompts; typing advances here, once per drawn frame.
GAME_FUNCTION(qsl_Object_obj_textbox_Draw_64)
{
    GAME_FRAME();
    double posX = Real(self, g_var_pos_x), posY = Real(self, g_var_pos_y), scale = Real(self, g_var_scale);
    double portraitWidth = Real(self, g_var_portraitWidth);
    GameValue sprite, zero(0.0);
    Game_GetSelf(self, g_var_dialogue_box, sprite);
    DrawSpriteExt(self, other, &sprite.v, &zero.v, posX - 32, posY - 568, scale);

    GameValue type, portrait;
    PageElement(self, g_var_type, type);
    bool choicePage = Dialogue_Equal(&type.v, 1);
    PageElement(self, g_var_portrait, portrait);
    if (!Dialogue_Equal(&portrait.v, -1)) {
        GameValue emotion;
        PageElement(self, g_var_emotion, emotion);
        // The portrait uses a third of the scale of the other parts, so at scale 3 it appears at
        // its own size.
        DrawSpriteExt(self, other, &portrait.v, &emotion.v, posX - portraitWidth - 32, posY - 568, scale / 3);
        GameValue idle;
        PageElement(self, g_var_portrait_idle, idle);
        // This cannot stand alone for a choice page, where the count is 0 and str_len may still be
        // that of an earlier text; hence the separate test of choicePage.
        bool complete = NearGe(Real(self, g_var_charCount), Real(self, g_var_str_len));
        if ((choicePage || complete) && !Dialogue_Equal(&idle.v, -1)) {
            double x = posX - portraitWidth, y = posY;
            GameValue offset;
            PageElement(self, g_var_portrait_idle_x, offset);
            if (!Dialogue_Equal(&offset.v, -1))
                x += ValueReal(&offset.v) * scale;
            PageElement(self, g_var_portrait_idle_y, offset);
            if (!Dialogue_Equal(&offset.v, -1))
                y += ValueReal(&offset.v) * scale;
            double frame = Real(self, g_var_portrait_idle_c) + PageReal(self, g_var_portrait_idle_s);
            // Frames count from 0, so with four of them a value of 4 already starts over.
            if (NearGe(frame, PageReal(self, g_var_portrait_idle_n)))
                frame = 0;
            Game_SetSelfReal(self, g_var_portrait_idle_c, frame);
            GameValue shown(frame);
            DrawSpriteExt(self, other, &idle.v, &shown.v, x, y, scale);
        }
        // Drawn after the portrait and its idle layer so that the frame lies over both. The
        // talking mouth follows later, from Typewriter_Step, and so lies over the frame.
        Game_GetSelf(self, g_var_portrait_frame, sprite);
        DrawSpriteExt(self, other, &sprite.v, &zero.v, posX - portraitWidth - 32, posY - 568, scale);
    }

    GameValue name;
    PageElement(self, g_var_name, name);
    // A name of "None" or an empty one leaves out the plate as well as the text.
    if (!CompiledCode_Equal(&name.v, Game_StaticText("None")) && !CompiledCode_Equal(&name.v, Game_StaticText(""))) {
        Game_GetSelf(self, g_var_name_box, sprite);
        DrawSpriteExt(self, other, &sprite.v, &zero.v, Real(self, g_var_name_box_x) - 56,
                      Real(self, g_var_name_box_y) - 307, scale);
        GameValue c, nameFont, one(1.0);
        Game_GetSelf(self, g_var_name_col, c);
        Game_SetSelf(self, g_var_c, &c.v);
        SetAlign(self, other, g_fn_draw_set_halign, 1);
        Game_GetSelf(self, g_var_name_font, nameFont);
        SetFont(self, other, &nameFont.v);
        GameValue gx(Real(self, g_var_name_box_text_x) - 56), gy(Real(self, g_var_name_box_text_y) - 304);
        Game_CallDrop(self, other, g_fn_draw_text_color, {&gx.v, &gy.v, &name.v, &c.v, &c.v, &c.v, &c.v, &one.v});
        // Back to left alignment, which the letters and option labels below are placed by.
        SetAlign(self, other, g_fn_draw_set_halign, 0);
    }

    GameValue font;
    PageElement(self, g_var_font, font);
    // Has to follow the name plate, which leaves its own font selected; both the options and the
    // typed letters draw with whatever font is current.
    SetFont(self, other, &font.v);
    if (choicePage) {
        DrawChoices(self, other);
    } else {
        // Typing goes first, so a character counted in this frame is drawn in the same frame.
        Typewriter_Step(self, other);
        Text_Render(self, other);
        if (NearGe(Real(self, g_var_charCount), Real(self, g_var_str_len))) {
            // The marker animates just while the page is complete, and Alarm 0 puts it back to its
            // first frame for the next page.
            double frame = Real(self, g_var_finishede_count) + Real(self, g_var_finishede_spd);
            if (NearGe(frame, Real(self, g_var_finishede_num)))
                frame = 0;
            Game_SetSelfReal(self, g_var_finishede_count, frame);
            GameValue marker, shown(frame), mx(920.0), my(170.0);
            Game_GetSelf(self, g_var_finished_effect, marker);
            Game_CallDrop(self, other, g_fn_draw_sprite, {&marker.v, &shown.v, &mx.v, &my.v});
        }
    }

    SetAlign(self, other, g_fn_draw_set_halign, 1);
    GameValue promptFont(2.0);
    SetFont(self, other, &promptFont.v);
    GameValue px(600.0), py(200.0);
    Game_CallDrop(self, other, g_fn_draw_text, {&px.v, &py.v, Game_StaticText("Space key to confirm/continue.")});
    py.SetReal(220);
    Game_CallDrop(self, other, g_fn_draw_text, {&px.v, &py.v, Game_StaticText("W/S keys to select choices.")});
    SetAlign(self, other, g_fn_draw_set_halign, -1);
}

// The line script of the current page.
GAME_FUNCTION(qsl_Object_obj_textbox_Other_10)
{
    GAME_FRAME();
    // Step performs this before it turns the page, so page still selects the entry of the page
    // being left.
    GameValue entry;
    PageElement(self, g_var_executeScript, entry);
    Dialogue_RunEntry(self, other, &entry.v);
}

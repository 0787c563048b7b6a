// Drawings by code: space, the results pictures, explosions and the companion's portrait, with cairo and
// fixed seeds, so every build draws the same pixels.
#include <cairo.h>

#include <cmath>
#include <cstring>

#include "gamebuild/art/art.h"

namespace {

// Paints whole sprite strips with cairo, without any source image. Art_FindDrawing matches a
// sprite's name against the DRAWINGS table, and Art_Draw makes a surface holding all frames side
// by side, runs the entry's function on it and converts the pixels. The scene functions build
// their pictures from shared pieces (sky, planet, ship, blast, bust), painting back to front.
// Colours are looked up by name in the palette, so each name used here must also stand in
// Art_DrawingColours. Scatter and static come from ArtRandom with constant seeds, so the number
// and order of the random draws are part of the picture.
constexpr double PI = 3.14159265358979323846;

// Splits 0xRRGGBB into the 0..1 channels cairo wants and makes it the context's source, replacing
// any gradient set before. For example 0xFF8000 becomes 1.0, 0.502, 0.
void Colour(cairo_t* cr, const ArtPalette& p, const char* name, double alpha = 1.0)
{
    const uint32_t c = p.Get(name);
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
}

// The same split as in Colour, but for a gradient stop; `at` runs from 0 at the gradient's start
// to 1 at its end.
void Stop(cairo_pattern_t* pattern, double at, const ArtPalette& p, const char* name, double alpha = 1.0)
{
    const uint32_t c = p.Get(name);
    cairo_pattern_add_color_stop_rgba(pattern, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
        (c & 0xFF) / 255.0, alpha);
}

// Fills the current path in `base`, keeps it, and outlines it 2 pixels wide in ink.
void FillOutlined(cairo_t* cr, const ArtPalette& p, const char* base)
{
    // The path survives the fill and is consumed by the stroke, so callers start the next shape
    // with an empty path. The stroke is centred on the path, reaching 1 pixel outside it. Ink and
    // a line width of 2 stay set afterwards, so a caller stroking something else sets both again.
    Colour(cr, p, base);
    cairo_fill_preserve(cr);
    Colour(cr, p, "ink");
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
}

// Deep navy to indigo with stars; `seed` chooses the sky.
void Sky(cairo_t* cr, const ArtPalette& p, double w, double h, uint64_t seed, int stars)
{
    // The gradient's axis leans slightly, moving right by 0.3 of the width on its way down, so the
    // bands of colour are not level.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w * 0.3, h);
    Stop(g, 0, p, "space_deep");
    Stop(g, 0.6, p, "space_navy");
    Stop(g, 1, p, "space_indigo");
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    // The context holds its own reference to its source pattern, so ours can be dropped as soon as
    // the fill is done.
    cairo_pattern_destroy(g);
    ArtRandom r(seed);
    // Soft clouds of indigo.
    for (int i = 0; i < 6; i++) {
        // Three draws a cloud, always in this order: x, y, radius (0.15 to 0.35 of the width).
        // Changing the number of clouds or the draws for each shifts the sequence and moves every
        // star below.
        const double x = r.Unit() * w, y = r.Unit() * h, radius = (0.15 + 0.2 * r.Unit()) * w;
        cairo_pattern_t* cloud = cairo_pattern_create_radial(x, y, 0, x, y, radius);
        Stop(cloud, 0, p, "space_indigo", 0.45);
        // The same colour at alpha 0, so the cloud thins out to nothing at its rim and shows no
        // edge.
        Stop(cloud, 1, p, "space_indigo", 0);
        cairo_set_source(cr, cloud);
        cairo_arc(cr, x, y, radius, 0, 2 * PI);
        cairo_fill(cr);
        cairo_pattern_destroy(cloud);
    }
    for (int i = 0; i < stars; i++) {
        // Snapped to a pixel's centre; the rectangle below starts at x - 0.5, a whole coordinate,
        // so a star covers whole pixels and is not blurred by antialiasing.
        const double x = std::floor(r.Unit() * w) + 0.5, y = std::floor(r.Unit() * h) + 0.5;
        const double size = r.Unit();
        // About 3 stars in 100 pass this, some 21 of Starfield's 700. The glow takes no random
        // draws, so changing the threshold leaves the other stars where they are.
        if (size > 0.97) { // a bright star with a glow
            cairo_pattern_t* glow = cairo_pattern_create_radial(x, y, 0, x, y, 6);
            Stop(glow, 0, p, "glow_core", 0.9);
            Stop(glow, 1, p, "cyan", 0);
            cairo_set_source(cr, glow);
            cairo_arc(cr, x, y, 6, 0, 2 * PI);
            cairo_fill(cr);
            cairo_pattern_destroy(glow);
        }
        // One number sets colour, opacity and extent together: 0.4 gives a single cyan_shade pixel
        // at alpha 0.7, 0.95 a white 2 x 2 block at alpha 0.975.
        Colour(cr, p, size > 0.8 ? "white" : size > 0.5 ? "white_shade" : "cyan_shade", 0.5 + 0.5 * size);
        cairo_rectangle(cr, x - 0.5, y - 0.5, size > 0.9 ? 2 : 1, size > 0.9 ? 2 : 1);
        cairo_fill(cr);
    }
}

// A planet lit from the top left, with its shade and an ink rim.
void Planet(cairo_t* cr, const ArtPalette& p, double x, double y, double radius, const char* base, const char* shade)
{
    cairo_arc(cr, x, y, radius, 0, 2 * PI);
    FillOutlined(cr, p, base);
    cairo_save(cr);
    // One pixel less than the disc, which is as far in as the ink rim reaches, so the shade does
    // not paint over the rim.
    cairo_arc(cr, x, y, radius - 1, 0, 2 * PI);
    cairo_clip(cr);
    // With the even-odd rule, circle and rectangle together fill only what lies outside the
    // circle: the shade. The lit circle sits up and to the left, and along the lower right
    // diagonal it ends at 1.1 - 0.495 = 0.605 of the radius, leaving a crescent about 0.4 of the
    // radius thick. The rectangle has to enclose the whole circle, or the parts sticking out would
    // be filled as well.
    cairo_arc(cr, x - radius * 0.35, y - radius * 0.35, radius * 1.1, 0, 2 * PI);
    cairo_rectangle(cr, x - 2 * radius, y - 2 * radius, 4 * radius, 4 * radius);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    Colour(cr, p, shade);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_restore(cr);
}

// The player's ship seen small from behind: white with amber.
void ShipSmall(cairo_t* cr, const ArtPalette& p, double x, double y, double s)
{
    // A dart with a notched tail, 18 by 22 units around (x, y); s = 2 makes it 36 by 44 pixels.
    // The outline stays 2 pixels wide at any s, because the coordinates are scaled and not the
    // context.
    cairo_move_to(cr, x, y - 12 * s);
    cairo_line_to(cr, x + 9 * s, y + 10 * s);
    cairo_line_to(cr, x, y + 6 * s);
    cairo_line_to(cr, x - 9 * s, y + 10 * s);
    cairo_close_path(cr);
    FillOutlined(cr, p, "white");
    cairo_arc(cr, x, y - 1 * s, 2.5 * s, 0, 2 * PI);
    FillOutlined(cr, p, "amber");
}

void Starfield(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t)
{
    // `w` is the width of one frame, and the unnamed last parameter is the frame count: this
    // drawing fills a single frame from x = 0.
    Sky(static_cast<cairo_t*>(c), p, w, h, 66, 700);
}

void EpilogueBefore(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t)
{
    cairo_t* cr = static_cast<cairo_t*>(c);
    Sky(cr, p, w, h, 62, 500);
    // The centre at 0.8 and the radius of 0.45 of the height put the lower edge at 1.25, so the
    // planet is cut off by the bottom of the picture.
    Planet(cr, p, w * 0.78, h * 0.8, h * 0.45, "strange", "strange_shade");
    ShipSmall(cr, p, w * 0.3, h * 0.4, 2.0);
}

void EpilogueAfter(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t)
{
    cairo_t* cr = static_cast<cairo_t*>(c);
    Sky(cr, p, w, h, 8, 500);
    // Dawn over a blue world: the journey's end.
    cairo_pattern_t* dawn = cairo_pattern_create_radial(w * 0.5, h * 1.3, h * 0.5, w * 0.5, h * 1.3, h * 0.9);
    // The stops run from the inner circle (0.5 of the height) to the outer one (0.9), both centred
    // below the picture. Inside the inner circle the first colour continues; beyond the outer one
    // the paint is clear and the sky remains. On the middle line the glow begins at 1.3 - 0.9 =
    // 0.4 of the height.
    Stop(dawn, 0, p, "glow_core", 0.9);
    Stop(dawn, 0.4, p, "amber", 0.5);
    Stop(dawn, 1, p, "amber", 0);
    cairo_set_source(cr, dawn);
    cairo_paint(cr);
    cairo_pattern_destroy(dawn);
    // Painted after the dawn so that it hides the glow's core. Its top lies at 1.55 - 0.85 = 0.7
    // of the height, leaving the glow visible between 0.4 and 0.7 as a band over the horizon.
    Planet(cr, p, w * 0.5, h * 1.55, h * 0.85, "scout", "scout_shade");
    ShipSmall(cr, p, w * 0.62, h * 0.35, 1.5);
}

void LaunchFlash(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t)
{
    cairo_t* cr = static_cast<cairo_t*>(c);
    // In a square frame the corners are 0.707 of the width from the centre, so the last stop falls
    // almost exactly on them; anything farther out keeps the last colour.
    cairo_pattern_t* g = cairo_pattern_create_radial(w / 2.0, h / 2.0, 0, w / 2.0, h / 2.0, w * 0.7);
    Stop(g, 0, p, "white");
    Stop(g, 0.5, p, "glow_core");
    Stop(g, 1, p, "laser");
    cairo_set_source(cr, g);
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

// The five results pictures: one scene per run's ending.
void Results(cairo_t* cr, const ArtPalette& p, int32_t w, int32_t h, int run)
{
    // `run` must be 0 to 4, as it indexes `bases` unchecked. It also varies the scene: from run 0
    // to 4 the planet's centre goes from 0.25 to 0.73 of the width and its radius from 0.28 to
    // 0.40, while the ship moves left from 0.7 to 0.38 and grows from 1.6 to 2.8.
    Sky(cr, p, w, h, 63 + uint64_t(run), 220);
    static const char* const bases[5][2] = {{"rogue", "rogue_shade"}, {"corrupted", "corrupted_shade"},
        {"scout", "scout_shade"}, {"battle", "battle_shade"}, {"strange", "strange_shade"}};
    Planet(cr, p, w * (0.25 + 0.12 * run), h * 0.78, w * (0.28 + 0.03 * run), bases[run][0], bases[run][1]);
    if (run >= 1)
        Planet(cr, p, w * 0.8, h * 0.2, w * 0.06, "white", "white_shade");
    ShipSmall(cr, p, w * (0.7 - 0.08 * run), h * 0.45, 1.6 + 0.3 * run);
}
// The table's function pointer has no room for a run number, so each run gets its own function.
void Results0(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t) { Results(static_cast<cairo_t*>(c), p, w, h, 0); }
void Results1(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t) { Results(static_cast<cairo_t*>(c), p, w, h, 1); }
void Results2(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t) { Results(static_cast<cairo_t*>(c), p, w, h, 2); }
void Results3(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t) { Results(static_cast<cairo_t*>(c), p, w, h, 3); }
void Results4(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t) { Results(static_cast<cairo_t*>(c), p, w, h, 4); }

// An explosion's frame: a glowing ball growing and fading into sparks; t runs 0 to 1 over the strip.
void Blast(cairo_t* cr, const ArtPalette& p, double cx, double cy, double size, double t, uint64_t seed)
{
    // The ball grows from 0.25 to 0.95 of `size` while its opacity falls from 1 to 0.25.
    const double radius = size * (0.25 + 0.7 * t);
    const double alpha = 1.0 - 0.75 * t;
    cairo_pattern_t* g = cairo_pattern_create_radial(cx - radius * 0.2, cy - radius * 0.2, 0, cx, cy, radius);
    Stop(g, 0, p, "glow_core", alpha);
    Stop(g, 0.35, p, "glow_hot", alpha);
    Stop(g, 0.7, p, "glow_orange", alpha * 0.9);
    Stop(g, 1, p, "glow_red", 0);
    cairo_set_source(cr, g);
    cairo_arc(cr, cx, cy, radius, 0, 2 * PI);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Callers pass the same seed for every frame, so each spark keeps its angle and its share of
    // the radius and flies straight outwards as the ball grows, instead of jumping about.
    ArtRandom r(seed);
    for (int i = 0; i < 10; i++) {
        const double angle = r.Unit() * 2 * PI, reach = radius * (0.7 + 0.5 * r.Unit());
        const double x = cx + std::cos(angle) * reach, y = cy + std::sin(angle) * reach;
        // A spark can reach 1.2 times the radius, past the frame's edge at the end of the strip,
        // where it would show in the neighbouring frame. With a 64 pixel frame `size` is 30, so
        // centres stay within 4 to 60 across, and a spark's own radius is at most 3. Both random
        // draws come before this test, so a skipped spark does not disturb the later ones.
        if (x < 2 || y < 2 || x > cx + size - 2 || y > cy + size - 2 || x < cx - size + 2 || y < cy - size + 2)
            continue;
        Colour(cr, p, i % 2 ? "glow_hot" : "glow_orange", alpha);
        cairo_arc(cr, x, y, 1.5 + 1.5 * (1 - t), 0, 2 * PI);
        cairo_fill(cr);
    }
}

void Explosion(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t frames)
{
    cairo_t* cr = static_cast<cairo_t*>(c);
    // Dividing by frames - 1 makes the last frame land exactly on t = 1; a strip of one frame
    // takes t = 0 and avoids dividing by zero.
    for (int32_t f = 0; f < frames; f++)
        Blast(cr, p, f * w + w / 2.0, h / 2.0, w / 2.0 - 2, frames > 1 ? double(f) / (frames - 1) : 0, 28);
}

void StrikeExplosion(void* c, const ArtPalette& p, int32_t w, int32_t h, int32_t frames)
{
    cairo_t* cr = static_cast<cairo_t*>(c);
    for (int32_t f = 0; f < frames; f++) {
        const double t = frames > 1 ? double(f) / (frames - 1) : 0;
        Blast(cr, p, f * w + w / 2.0, h / 2.0, w / 2.0 - 2, t, 27);
        // A shock ring in the strike's cyan.
        Colour(cr, p, "cyan", 1 - 0.8 * t);
        cairo_set_line_width(cr, 3);
        // The ring widens from 0.3 to all of w / 2 - 4; with half its line width of 1.5 added, it
        // still ends 2.5 pixels inside the frame.
        cairo_arc(cr, f * w + w / 2.0, h / 2.0, (w / 2.0 - 4) * (0.3 + 0.7 * t), 0, 2 * PI);
        cairo_stroke(cr);
    }
}

// The companion Vure's expressions, one a frame (frame = expression).
enum Expression {
    // The order is the order of the strip's frames, since Portrait passes the frame number
    // straight in as the expression.
    NEUTRAL, SMILE, SUBDUED, PROTEST, TEARY, CRYING, CURIOUS, AWKWARD, ALARMED, INSISTENT, STATIC_A, STATIC_B,
    SILHOUETTE, BLUSHING
};
struct Face {
    double mouthCurve;  // + smile, - frown
    double mouthOpen;   // pixels
    double browTilt;    // + raised inner ends (sad), - angry
    double browLift;    // pixels up
    double eyeOpen;     // 0..1.4
    double lookX;       // pupil shift
    // `flowing` only lengthens and thickens the tears, so it does nothing unless `tears` is set.
    bool tears, flowing, blush, sweat;
};
// The values are positional, in the order of Face's fields. The default serves NEUTRAL and both
// static frames, as well as any frame number beyond the enum.
Face FaceOf(int32_t expression)
{
    switch (expression) {
    case SMILE: return {6, 0, 0, 2, 0.8, 0, false, false, false, false};
    case SUBDUED: return {-2, 0, 3, -1, 0.6, 0, false, false, false, false};
    case PROTEST: return {-4, 5, -4, 0, 1.0, 0, false, false, false, false};
    case TEARY: return {-3, 0, 4, 0, 0.9, 0, true, false, false, false};
    case CRYING: return {-6, 4, 5, 0, 0.45, 0, true, true, false, false};
    case CURIOUS: return {1, 2, 1, 4, 1.2, 3, false, false, false, false};
    case AWKWARD: return {-1, 0, 2, 1, 0.85, -4, false, false, false, true};
    case ALARMED: return {-2, 7, 2, 6, 1.4, 0, false, false, false, true};
    case INSISTENT: return {-3, 3, -3, -1, 1.0, 0, false, false, false, false};
    case BLUSHING: return {3, 0, 2, 1, 0.6, -2, false, false, true, false};
    default: return {0, 0, 0, 0, 1.0, 0, false, false, false, false};
    }
}

// All coordinates are for a frame of 192 x 192 pixels with its left edge at x0, and nothing scales
// them to another size. Later shapes cover earlier ones: coat, neck, back hair, head, fringe, then
// the features.
void Bust(cairo_t* cr, const ArtPalette& p, double x0, int32_t expression)
{
    const Face f = FaceOf(expression);
    const bool silhouette = expression == SILHOUETTE;
    // For the silhouette, fill and outline are both ink, so the shapes merge into one dark figure.
    // Details that would show up in another colour are skipped separately.
    auto fill = [&](const char* base) { FillOutlined(cr, p, silhouette ? "ink" : base); };
    // Background: the dark interface navy, lit from the top left.
    cairo_pattern_t* g = cairo_pattern_create_linear(x0, 0, x0 + 192, 192);
    Stop(g, 0, p, "ui_navy_light");
    Stop(g, 1, p, "ui_navy_shade");
    cairo_set_source(cr, g);
    cairo_rectangle(cr, x0, 0, 192, 192);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Shoulders and coat with a high collar.
    cairo_move_to(cr, x0 + 22, 192);
    cairo_curve_to(cr, x0 + 26, 150, x0 + 60, 140, x0 + 96, 140);
    cairo_curve_to(cr, x0 + 132, 140, x0 + 166, 150, x0 + 170, 192);
    cairo_close_path(cr);
    fill("coat");
    if (!silhouette) {
        cairo_move_to(cr, x0 + 120, 146);
        cairo_curve_to(cr, x0 + 150, 152, x0 + 166, 165, x0 + 168, 190);
        cairo_line_to(cr, x0 + 130, 190);
        cairo_close_path(cr);
        Colour(cr, p, "coat_shade");
        cairo_fill(cr);
        // The amber traveller's badge.
        cairo_arc(cr, x0 + 62, 170, 6, 0, 2 * PI);
        FillOutlined(cr, p, "amber");
    }
    // Neck.
    cairo_rectangle(cr, x0 + 84, 118, 24, 28);
    fill("skin_shade");
    // Back hair.
    cairo_move_to(cr, x0 + 48, 120);
    cairo_curve_to(cr, x0 + 40, 60, x0 + 60, 26, x0 + 98, 26);
    cairo_curve_to(cr, x0 + 138, 26, x0 + 154, 62, x0 + 146, 122);
    cairo_close_path(cr);
    fill("hair_shade");
    // Head.
    cairo_move_to(cr, x0 + 60, 70);
    cairo_curve_to(cr, x0 + 60, 112, x0 + 76, 132, x0 + 96, 132);
    cairo_curve_to(cr, x0 + 116, 132, x0 + 132, 112, x0 + 132, 70);
    cairo_curve_to(cr, x0 + 132, 46, x0 + 116, 36, x0 + 96, 36);
    cairo_curve_to(cr, x0 + 76, 36, x0 + 60, 46, x0 + 60, 70);
    cairo_close_path(cr);
    fill("skin");
    if (!silhouette) {
        // Shade on the right cheek (light from the top left).
        cairo_move_to(cr, x0 + 124, 80);
        cairo_curve_to(cr, x0 + 124, 110, x0 + 112, 126, x0 + 98, 130);
        cairo_curve_to(cr, x0 + 116, 130, x0 + 131, 112, x0 + 131, 76);
        cairo_close_path(cr);
        Colour(cr, p, "skin_shade");
        cairo_fill(cr);
    }
    // Fringe.
    cairo_move_to(cr, x0 + 56, 78);
    cairo_curve_to(cr, x0 + 54, 40, x0 + 76, 28, x0 + 98, 28);
    cairo_curve_to(cr, x0 + 124, 28, x0 + 140, 44, x0 + 136, 80);
    cairo_curve_to(cr, x0 + 126, 62, x0 + 116, 56, x0 + 108, 52);
    cairo_line_to(cr, x0 + 100, 64);
    cairo_line_to(cr, x0 + 92, 52);
    cairo_curve_to(cr, x0 + 80, 58, x0 + 66, 62, x0 + 56, 78);
    cairo_close_path(cr);
    fill("hair");
    // Everything from here on is features and highlights, which would give the silhouette a face.
    if (silhouette)
        return;
    // A lighter strand catching the light.
    cairo_move_to(cr, x0 + 70, 44);
    cairo_curve_to(cr, x0 + 78, 36, x0 + 90, 34, x0 + 98, 34);
    Colour(cr, p, "strange");
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    // Blush.
    if (f.blush)
        for (double side : {-1.0, 1.0}) {
            // The path is built under a scaled matrix and painted after the restore: cairo keeps
            // the path across save and restore, so the unit circle becomes an ellipse 20 wide and
            // 10 high.
            cairo_save(cr);
            cairo_translate(cr, x0 + 96 + side * 22, 100);
            cairo_scale(cr, 10, 5);
            cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
            cairo_restore(cr);
            Colour(cr, p, "blush", 0.8);
            cairo_fill(cr);
        }
    // Eyes.
    for (double side : {-1.0, 1.0}) {
        const double ex = x0 + 96 + side * 16, ey = 84;
        const double open = 7 * f.eyeOpen;
        cairo_save(cr);
        cairo_translate(cr, ex, ey);
        // The lower limit keeps the scale above zero; a zero scale would put the context into an
        // error state and fail the whole drawing. Restoring before the outline keeps the ink
        // equally thick all round.
        cairo_scale(cr, 7, std::max(open, 1.0));
        cairo_arc(cr, 0, 0, 1, 0, 2 * PI);
        cairo_restore(cr);
        FillOutlined(cr, p, "white");
        if (open > 2) {
            // The iris shrinks with the eye so that it fits between the lids: CRYING has open =
            // 3.15 and gets a radius of 2.52, NEUTRAL has open = 7 and gets the full 4.5.
            cairo_arc(cr, ex + f.lookX, ey + 0.5, std::min(4.5, open * 0.8), 0, 2 * PI);
            Colour(cr, p, "iris");
            cairo_fill(cr);
            cairo_arc(cr, ex + f.lookX - 1.5, ey - 1.5, 1.5, 0, 2 * PI);
            Colour(cr, p, "white");
            cairo_fill(cr);
        }
        // Brows.
        const double by = ey - 12 - f.browLift;
        // This is the end nearer the nose, since `side` points outwards. With y growing downwards,
        // CRYING's tilt of 5 raises it by 2.5 and lowers the outer end by 2.5; a negative tilt
        // does the reverse.
        cairo_move_to(cr, ex - side * 8, by + side * 0 - f.browTilt * 0.5);
        cairo_line_to(cr, ex + side * 8, by + f.browTilt * 0.5);
        Colour(cr, p, "hair_shade");
        cairo_set_line_width(cr, 3);
        // The round cap stays in force for the tears and the mouth of this frame, until Portrait's
        // restore brings back the default.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_stroke(cr);
        if (f.tears) {
            // Starts at the lower lid, so the tear follows the eye's opening. CRYING's runs from
            // about y 87 to 121, TEARY's from about 90 to 99.
            cairo_move_to(cr, ex + side * 3, ey + open);
            cairo_curve_to(cr, ex + side * 6, ey + open + 6, ex + side * 5, ey + open + (f.flowing ? 30 : 8),
                ex + side * 3, ey + open + (f.flowing ? 34 : 9));
            Colour(cr, p, "tear", 0.9);
            cairo_set_line_width(cr, f.flowing ? 4 : 3);
            cairo_stroke(cr);
        }
    }
    if (f.sweat) {
        cairo_move_to(cr, x0 + 128, 56);
        cairo_curve_to(cr, x0 + 134, 64, x0 + 134, 70, x0 + 128, 70);
        cairo_curve_to(cr, x0 + 122, 70, x0 + 122, 64, x0 + 128, 56);
        FillOutlined(cr, p, "tear");
    }
    // Mouth.
    const double my = 114;
    cairo_move_to(cr, x0 + 86, my);
    // A curve's middle lies at three quarters of its control points' offset, so SMILE's 6 sets the
    // middle 4.5 pixels below the corners.
    cairo_curve_to(cr, x0 + 90, my + f.mouthCurve, x0 + 102, my + f.mouthCurve, x0 + 106, my);
    if (f.mouthOpen > 0) {
        // The lower lip returns to the starting corner. By the same three quarters, the gap in the
        // middle is 1.2 times mouthOpen: 8.4 pixels for ALARMED's 7.
        cairo_curve_to(cr, x0 + 102, my + f.mouthCurve + f.mouthOpen * 1.6, x0 + 90,
            my + f.mouthCurve + f.mouthOpen * 1.6, x0 + 86, my);
        cairo_close_path(cr);
        FillOutlined(cr, p, "red_shade");
    } else {
        Colour(cr, p, "ink");
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
}

// Television static over the frame; `keep` of the picture shows through.
void Static(cairo_t* cr, const ArtPalette& p, double x0, double keep, uint64_t seed)
{
    ArtRandom r(seed);
    for (int y = 0; y < 192; y += 2)
        for (int x = 0; x < 192; x += 2) {
            const double v = r.Unit();
            // Each 2 x 2 block hides the picture with an alpha between 1 - keep and 1, so keep =
            // 0.55 gives 0.45 to 1. The block's colour was drawn in the statement before, which
            // fixes the order of the two draws.
            Colour(cr, p, v > 0.66 ? "static_light" : v > 0.33 ? "static_dark" : "ink", 1 - keep * r.Unit());
            cairo_rectangle(cr, x0 + x, y, 2, 2);
            cairo_fill(cr);
        }
    for (int band = 0; band < 3; band++) {
        // One draw per statement: the order of a call's arguments is the compiler's choice.
        const double y = std::floor(r.Unit() * 180);
        // Bands are 3 to 8 pixels high and start at 179 at the lowest, so they end inside the 192
        // pixel frame.
        const double height = 3 + std::floor(r.Unit() * 6);
        Colour(cr, p, "white", 0.25);
        cairo_rectangle(cr, x0, y, 192, height);
        cairo_fill(cr);
    }
}

void Portrait(void* c, const ArtPalette& p, int32_t w, int32_t, int32_t frames)
{
    cairo_t* cr = static_cast<cairo_t*>(c);
    for (int32_t f = 0; f < frames; f++) {
        const double x0 = double(f) * w;
        // The clip holds the bust and its static to their own frame, and the restore also undoes
        // line settings such as the round cap, so each frame starts from the same state.
        cairo_save(cr);
        cairo_rectangle(cr, x0, 0, w, w);
        cairo_clip(cr);
        Bust(cr, p, x0, f);
        // The noise goes over the finished bust. STATIC_B keeps less of the picture than STATIC_A,
        // and each noisy frame has its own seed (3210, 3211 and 3212), so their patterns differ.
        if (f == STATIC_A || f == STATIC_B)
            Static(cr, p, x0, f == STATIC_A ? 0.55 : 0.4, 3200 + uint64_t(f));
        if (f == SILHOUETTE)
            Static(cr, p, x0, 0.5, 3212);
        cairo_restore(cr);
    }
}

// The names must match the sprites' names exactly; a sprite with no entry here gets nullptr from
// Art_FindDrawing and is drawn from its SVG.
const ArtDrawing DRAWINGS[] = {
    {"spr_starfield", Starfield},
    {"spr_epilogue_before", EpilogueBefore},
    {"spr_epilogue_after", EpilogueAfter},
    {"spr_launch_flash", LaunchFlash},
    {"spr_results_0", Results0},
    {"spr_results_1", Results1},
    {"spr_results_2", Results2},
    {"spr_results_3", Results3},
    {"spr_results_4", Results4},
    {"spr_explosion", Explosion},
    {"spr_strike_explosion", StrikeExplosion},
    {"spr_portrait_vure", Portrait},
};

} // namespace

// The result points into the constant table, so it stays valid for the whole run and the caller
// must not free it.
const ArtDrawing* Art_FindDrawing(const std::string& sprite)
{
    for (const ArtDrawing& d : DRAWINGS)
        if (sprite == d.sprite)
            return &d;
    return nullptr;
}

const std::vector<std::string>& Art_DrawingColours()
{
    // Kept by hand: a new name passed to Colour or Stop has to be added here too, or a palette
    // lacking it would be accepted and the shape would come out black.
    static const std::vector<std::string> names = {"ink", "space_deep", "space_navy", "space_indigo", "ui_navy_light",
        "ui_navy_shade", "white", "white_shade", "cyan", "cyan_shade", "amber", "glow_core", "glow_hot", "glow_orange",
        "glow_red", "laser", "rogue", "rogue_shade", "corrupted", "corrupted_shade", "scout", "scout_shade", "battle",
        "battle_shade", "strange", "strange_shade", "coat", "coat_shade", "skin", "skin_shade", "hair", "hair_shade",
        "blush", "iris", "tear", "red_shade", "static_light", "static_dark"};
    return names;
}

// Returns false if cairo cannot make the surface or if anything fails while drawing; `out` is then
// left untouched.
bool Art_Draw(const ArtDrawing& drawing, const ArtPalette& palette, int32_t width, int32_t height, int32_t frames,
    ArtImage& out)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * frames, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // cairo returns an error object here, not a null pointer, and it is released like any
        // other surface.
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    drawing.draw(cr, palette, width, height, frames);
    // A cairo context remembers its first error and ignores later calls, so one check after the
    // drawing covers all of it. It has to come before the context is destroyed.
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (ok)
        Art_FromSurface(surface, out);
    cairo_surface_destroy(surface);
    return ok;
}

// SVG sources: what they may hold, and rendering them with librsvg at their declared size.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gamebuild/art/art.h"

namespace {

// Checks an SVG source against what the art may hold and renders such a source into an ArtImage.
// Art_CheckSvg splits the text into start tags with a small scanner, then walks them for banned
// elements, references that leave the document, colours outside the palette and a wrong declared
// size; findings are appended to problems and the walk goes on, so one run reports them together.
// Art_RenderSvg does not depend on that check: it hands its text to librsvg and reads the drawn
// surface back through Art_FromSurface.
struct Attribute {
    std::string name, value;
};
struct Tag {
    std::string name;
    std::vector<Attribute> attributes;
};

// The start tags of the document with their attributes; comments, the XML declaration and end tags are
// skipped. Declarations (<!DOCTYPE, <!ENTITY) are kept as tags named by their keyword, to be refused.
std::vector<Tag> Tags(const std::string& text)
{
    std::vector<Tag> tags;
    size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        if (text.compare(at, 4, "<!--") == 0) {
            // A comment is skipped as a whole, since it may hold < and > of its own; one without
            // an end takes the rest of the text.
            size_t end = text.find("-->", at + 4);
            at = end == std::string::npos ? text.size() : end + 3;
            continue;
        }
        size_t end = text.find('>', at);
        if (end == std::string::npos)
            end = text.size();
        if (text[at + 1] == '/' || text[at + 1] == '?') {
            at = end;
            continue;
        }
        Tag tag;
        size_t p = at + 1;
        while (p < end && !std::isspace(static_cast<unsigned char>(text[p])) && text[p] != '/')
            tag.name += text[p++];
        while (p < end) {
            while (p < end && (std::isspace(static_cast<unsigned char>(text[p])) || text[p] == '/'))
                p++;
            Attribute a;
            while (p < end && text[p] != '=' && !std::isspace(static_cast<unsigned char>(text[p])))
                a.name += text[p++];
            while (p < end && std::isspace(static_cast<unsigned char>(text[p])))
                p++;
            if (p < end && text[p] == '=') {
                p++;
                while (p < end && std::isspace(static_cast<unsigned char>(text[p])))
                    p++;
                const char quote = p < end ? text[p] : '"';
                if (quote == '"' || quote == '\'') {
                    size_t close = text.find(quote, p + 1);
                    if (close == std::string::npos)
                        close = text.size();
                    a.value = text.substr(p + 1, close - p - 1);
                    // The tag's end was taken as the first >, which may lie inside this value, so
                    // it is sought again after the closing quote. With b="x>y" c="z" the end moves
                    // from the > after x to the one that closes the tag, and c is still read.
                    if (close > end) // a '>' inside the value
                        end = text.find('>', close);
                    if (end == std::string::npos)
                        end = text.size();
                    p = close + 1;
                }
            }
            if (!a.name.empty())
                tag.attributes.push_back(a);
        }
        tags.push_back(tag);
        at = end;
    }
    return tags;
}

bool IsColourProperty(const std::string& name)
{
    for (const char* p : {"fill", "stroke", "stop-color", "flood-color", "lighting-color", "color"})
        if (name == p)
            return true;
    return false;
}

std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        a++;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        b--;
    return s.substr(a, b - a);
}

// The four keywords pass as they are; any other value that is not a url( has to be # with six hex
// digits and in the palette, so red or #fff is reported even where the same colour is listed.
void CheckColour(const std::string& raw, const ArtPalette& palette, std::vector<std::string>& problems)
{
    const std::string value = Trim(raw);
    if (value == "none" || value == "transparent" || value == "currentColor" || value == "inherit")
        return;
    if (value.compare(0, 4, "url(") == 0) // where it points is checked with every other reference
        return;
    bool hex = value.size() == 7 && value[0] == '#';
    for (size_t i = 1; hex && i < 7; i++)
        hex = std::isxdigit(static_cast<unsigned char>(value[i])) != 0;
    // The palette is asked only once hex holds, so strtoul sees exactly six digits after the #.
    if (!hex || !palette.Has(uint32_t(std::strtoul(value.c_str() + 1, nullptr, 16))))
        problems.push_back("colour \"" + value + "\" is not in the palette");
}

bool IsLocalReference(const std::string& value)
{
    return !value.empty() && value[0] == '#';
}

// Every url(...) in the value points into the document.
void CheckUrls(const std::string& value, std::vector<std::string>& problems)
{
    // Without a closing bracket the length wraps to a huge number and substr takes the rest of the
    // value.
    for (size_t at = value.find("url("); at != std::string::npos; at = value.find("url(", at + 4))
        if (!IsLocalReference(Trim(value.substr(at + 4, value.find(')', at) - at - 4))))
            problems.push_back("external reference \"" + value + "\"");
}

// A number with another unit, such as 10mm or 100%, gives -1 and so fails the size test in
// Art_CheckSvg; 64 and 64px both give 64.
double Length(const std::string& value)
{
    char* end = nullptr;
    const double v = std::strtod(value.c_str(), &end);
    return end != value.c_str() && (std::strcmp(end, "") == 0 || std::strcmp(end, "px") == 0) ? v : -1;
}

} // namespace

void Art_CheckSvg(const std::string& text, const ArtPalette& palette, int32_t width, int32_t height, int32_t frames,
    std::vector<std::string>& problems)
{
    const std::vector<Tag> tags = Tags(text);
    bool sized = false;
    for (const Tag& tag : tags) {
        for (const char* banned : {"text", "tspan", "textPath", "image", "feImage", "foreignObject", "script", "style",
                 "font", "font-face", "!DOCTYPE", "!ENTITY"})
            if (tag.name == banned || tag.name == std::string("svg:") + banned)
                problems.push_back("<" + tag.name + "> is not allowed (no text, image, style sheet or declaration)");
        for (const Attribute& a : tag.attributes) {
            if ((a.name == "href" || a.name == "xlink:href") && !IsLocalReference(a.value))
                problems.push_back("external reference \"" + a.value + "\"");
            CheckUrls(a.value, problems);
            if (IsColourProperty(a.name))
                CheckColour(a.value, palette, problems);
            // Colours may also stand in a style attribute: fill:#ff0000;opacity:1 is cut at the
            // semicolon, and only the fill item goes on to CheckColour. References in it have
            // already been through CheckUrls.
            if (a.name == "style") {
                size_t start = 0;
                while (start < a.value.size()) {
                    size_t semi = a.value.find(';', start);
                    if (semi == std::string::npos)
                        semi = a.value.size();
                    const std::string item = a.value.substr(start, semi - start);
                    const size_t colon = item.find(':');
                    if (colon != std::string::npos && IsColourProperty(Trim(item.substr(0, colon))))
                        CheckColour(item.substr(colon + 1), palette, problems);
                    start = semi + 1;
                }
            }
        }
        // Only the first svg element declares the strip's size; a nested one may have its own.
        if (tag.name == "svg" && !sized) {
            sized = true;
            double w = -1, h = -1;
            for (const Attribute& a : tag.attributes) {
                if (a.name == "width")
                    w = Length(a.value);
                if (a.name == "height")
                    h = Length(a.value);
            }
            const std::string want = std::to_string(frames) + " frame" + (frames == 1 ? "" : "s") + " of " +
                std::to_string(width) + "x" + std::to_string(height);
            if (w == double(width) * frames && h == height)
                continue;
            // The right height with a whole number of frame widths means that only the frame count
            // is off, which gets its own message: where 4 frames of 16x16 are wanted, a 48x16 file
            // holds 48 / 16 = 3. A missing width or height stays at -1 and ends in the general
            // message.
            if (h == height && w > 0 && std::fmod(w, double(width)) == 0)
                problems.push_back("strip holds " + std::to_string(int64_t(w / width)) + " frames, the manifest says " +
                    want);
            else
                problems.push_back("strip is not " + want + " side by side (width and height in pixels)");
        }
    }
    if (!sized)
        problems.push_back("no <svg> element");
}

// The document is fitted to a viewport of width by height, the size of the whole surface. On
// failure error is filled and out is left as it was.
bool Art_RenderSvg(const std::string& text, int32_t width, int32_t height, ArtImage& out, std::string& error)
{
    GError* failure = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &failure);
    if (!handle) {
        // The message belongs to the GError, so it is copied into error before the free.
        error = failure ? failure->message : "not an SVG document";
        if (failure)
            g_error_free(failure);
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport = {0, 0, double(width), double(height)};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &failure);
    if (!drawn) {
        error = failure ? failure->message : "librsvg could not render it";
        if (failure)
            g_error_free(failure);
    }
    // A failed drawing comes through here too, so context, surface and handle are released either
    // way; the texels are copied before the surface goes.
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (drawn)
        Art_FromSurface(surface, out);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    return drawn;
}

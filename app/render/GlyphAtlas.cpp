/*
 * Bakes a fixed set of characters from a TrueType font into one distance-field texture, then
 * measures and lays out UTF-8 text against it. The constructor does all the font reading and
 * packing; afterwards the const methods look up the glyph table and ask the font for kerning.
 * Metrics are kept in baked pixels, and LineHeightScale turns them into the caller's font size.
 * Measure and Layout walk the decoded text with the same advance and kerning rules, so their
 * widths agree.
 */
#include "app/render/GlyphAtlas.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace app {

struct GlyphAtlas::FontInfo {
    stbtt_fontinfo font;
};

namespace {
// [Units: px] Atlas width; rows are added as glyphs need them.
constexpr int kAtlasWidth = 1024;
// The distance field's edge value and how fast it falls off: kPadding pixels span 0..128.
constexpr unsigned char kOnEdge = 128;
// Each pixel outward lowers the value by this much, so it reaches 0 at the rim of the padding.
constexpr float kDistanceScale = static_cast<float>(kOnEdge) / GlyphAtlas::kPadding;

std::vector<char32_t> WantedCodepoints() {
    std::vector<char32_t> cps;
    for (char32_t c = 32; c < 127; ++c) cps.push_back(c);
    for (char32_t c = 160; c < 256; ++c) cps.push_back(c);
    // Money, bullets, ellipsis, ticks and crosses, arrows, a note for the music switch.
    for (char32_t c : {0x20AC, 0x2022, 0x2026, 0x2713, 0x2717, 0x2190, 0x2191, 0x2192, 0x2193, 0x266A, 0x266B, 0xFFFD})
        cps.push_back(c);
    return cps;
}
}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Tested before the continuation bytes are read, so a sequence cut off by the end of the
        // text is not read past it.
        if (len == 0 || i + len > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The lead byte gives its low bits and each further byte adds six: C3 A9 starts as 3, then
        // 3 << 6 | 0x29 makes E9.
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 0x2) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // After a bad sequence only its lead byte is skipped, so a valid character right behind it
        // still decodes.
        i += ok ? len : 1;
    }
    return out;
}

std::string GlyphAtlas::DefaultFontFile() {
    if (const char* env = std::getenv("IDLEPARK_FONT"); env && *env) return env;
    return IDLEPARK_FONT_FILE;
}

GlyphAtlas::GlyphAtlas(const std::string& fontFile) : info_(std::make_unique<FontInfo>()) {
    std::ifstream in(fontFile, std::ios::binary);
    if (!in) throw std::runtime_error(fontFile + ": cannot open the font");
    fontData_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The font info keeps pointing into fontData_, so those bytes must stay in place as long as
    // the atlas lives.
    if (fontData_.empty() || !stbtt_InitFont(&info_->font, fontData_.data(), stbtt_GetFontOffsetForIndex(fontData_.data(), 0)))
        throw std::runtime_error(fontFile + ": not a TrueType font");

    stbtt_fontinfo& font = info_->font;
    bakeScale_ = stbtt_ScaleForPixelHeight(&font, kBakeSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    ascent_ = ascent * bakeScale_;
    lineHeight_ = (ascent - descent) * bakeScale_;

    struct Bitmap {
        char32_t cp;
        int w, h, x = 0, y = 0;
        unsigned char* data;
    };
    std::vector<Bitmap> bitmaps;
    for (char32_t cp : WantedCodepoints()) {
        const int index = stbtt_FindGlyphIndex(&font, static_cast<int>(cp));
        // Index 0 means the font lacks the character, which is left to GlyphFor's substitute. The
        // space stays regardless, for its advance.
        if (index == 0 && cp != ' ') continue;
        Glyph g;
        g.glyphIndex = index;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&font, index, &advance, &bearing);
        g.advance = advance * bakeScale_;
        int w = 0, h = 0, xoff = 0, yoff = 0;
        unsigned char* sdf = stbtt_GetGlyphSDF(&font, bakeScale_, index, kPadding, kOnEdge, kDistanceScale, &w, &h, &xoff, &yoff);
        g.offset = {static_cast<float>(xoff), static_cast<float>(yoff)};
        g.size = {static_cast<float>(w), static_cast<float>(h)};
        glyphs_[cp] = g;
        // A glyph without an outline, such as the space, yields no bitmap: it keeps its advance
        // and a zero size, so Layout emits no quad.
        if (sdf) bitmaps.push_back({cp, w, h, 0, 0, sdf});
    }

    // Shelf packing, tallest first, with a texel of air so filtering never bleeds between glyphs.
    std::sort(bitmaps.begin(), bitmaps.end(), [](const Bitmap& a, const Bitmap& b) { return a.h > b.h; });
    int x = 1, y = 1, rowHeight = 0;
    for (Bitmap& b : bitmaps) {
        // At x = 1000 a glyph 30 wide would need 1031 of the 1024 texels, so it opens a new row.
        if (x + b.w + 1 > kAtlasWidth) {
            x = 1;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        b.x = x;
        b.y = y;
        x += b.w + 1;
        rowHeight = std::max(rowHeight, b.h);
    }
    width_ = kAtlasWidth;
    // Doubles up to a power of two: 300 rows needed give 512. Texture coordinates wait until here
    // because they divide by the final height.
    height_ = 1;
    while (height_ < y + rowHeight + 1) height_ *= 2;
    pixels_.assign(static_cast<std::size_t>(width_) * height_, 0);
    for (Bitmap& b : bitmaps) {
        for (int row = 0; row < b.h; ++row)
            std::copy_n(b.data + row * b.w, b.w, pixels_.begin() + static_cast<std::ptrdiff_t>((b.y + row) * width_ + b.x));
        Glyph& g = glyphs_[b.cp];
        g.uv0 = {static_cast<float>(b.x) / width_, static_cast<float>(b.y) / height_};
        g.uv1 = {static_cast<float>(b.x + b.w) / width_, static_cast<float>(b.y + b.h) / height_};
        stbtt_FreeSDF(b.data, nullptr);
    }
}

// Defined here because unique_ptr needs the complete FontInfo to delete it.
GlyphAtlas::~GlyphAtlas() = default;

const GlyphAtlas::Glyph& GlyphAtlas::GlyphFor(char32_t c) const {
    if (auto it = glyphs_.find(c); it != glyphs_.end()) return it->second;
    if (auto it = glyphs_.find(U'?'); it != glyphs_.end()) return it->second;
    static const Glyph none;
    return none;
}

float GlyphAtlas::Kern(const Glyph& a, const Glyph& b) const {
    return stbtt_GetGlyphKernAdvance(&info_->font, a.glyphIndex, b.glyphIndex) * bakeScale_;
}

// Font size means the height from ascent to descent, without the font's line gap; a font with no
// height scales to 0.
float GlyphAtlas::LineHeightScale(float fontSize) const { return lineHeight_ > 0 ? fontSize / lineHeight_ : 0; }

float GlyphAtlas::InkInset(float fontSize) const { return kPadding * LineHeightScale(fontSize); }

float GlyphAtlas::Measure(std::string_view utf8, float fontSize) const {
    const float k = LineHeightScale(fontSize);
    float widest = 0, pen = 0;
    const Glyph* prev = nullptr;
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c == U'\n') {
            widest = std::max(widest, pen);
            pen = 0;
            // Kerning must not reach across a line break.
            prev = nullptr;
            continue;
        }
        const Glyph& g = GlyphFor(c);
        if (prev) pen += Kern(*prev, g) * k;
        pen += g.advance * k;
        prev = &g;
    }
    return std::max(widest, pen);
}

void GlyphAtlas::Layout(std::string_view utf8, float fontSize, TextAlign align, eng::Vec2 box, std::vector<TextQuad>& out) const {
    const float k = LineHeightScale(fontSize);
    if (k <= 0) return;
    const std::u32string text = DecodeUtf8(utf8);
    std::vector<std::u32string_view> lines;
    std::size_t start = 0;
    // Runs one step past the end to close the last line; empty text makes one empty line.
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == U'\n') {
            lines.emplace_back(text.data() + start, i - start);
            start = i + 1;
        }
    // The origin is the box's centre with y up: two lines of size 20 start at 20 and 0.
    const float top = lines.size() * fontSize * 0.5f;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        float width = 0;
        const Glyph* prev = nullptr;
        for (char32_t c : lines[li]) {
            const Glyph& g = GlyphFor(c);
            if (prev) width += Kern(*prev, g) * k;
            width += g.advance * k;
            prev = &g;
        }
        float pen = align == TextAlign::Left ? -box.x * 0.5f : align == TextAlign::Right ? box.x * 0.5f - width : -width * 0.5f;
        const float baseline = top - li * fontSize - ascent_ * k;
        prev = nullptr;
        for (char32_t c : lines[li]) {
            const Glyph& g = GlyphFor(c);
            if (prev) pen += Kern(*prev, g) * k;
            if (g.size.x > 0 && g.size.y > 0) {
                TextQuad q;
                // Glyph offsets count y downward from the baseline, hence the subtraction. The
                // bitmap's top row, at uvMin.y, thus belongs to max.y.
                q.min = {pen + g.offset.x * k, baseline - (g.offset.y + g.size.y) * k};
                q.max = {pen + (g.offset.x + g.size.x) * k, baseline - g.offset.y * k};
                q.uvMin = g.uv0;
                q.uvMax = g.uv1;
                out.push_back(q);
            }
            pen += g.advance * k;
            prev = &g;
        }
    }
}

}  // namespace app

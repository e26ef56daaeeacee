#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace app {

enum class TextAlign { Left, Center, Right };

// One glyph quad of laid-out text, in text space: canvas units, origin at the centre of the
// text's box, x right, y up.
struct TextQuad {
    eng::Vec2 min, max;
    eng::Vec2 uvMin, uvMax;  // uvMin at (min.x, max.y): the glyph's top-left texel
};

// Signed-distance glyphs of one font in a single-channel texture, built once at start. Distance
// fields stay sharp from small price labels up to the money counter with one bake.
class GlyphAtlas {
public:
    // [Units: px] Size glyphs are rendered at in the atlas.
    static constexpr float kBakeSize = 40;
    // [Units: px] Distance field margin round each glyph: the widest outline or blur it can give.
    static constexpr int kPadding = 5;

    // Reads a TrueType file and renders the glyphs text is likely to use (ASCII, Latin-1, the
    // euro sign and a few symbols). Throws std::runtime_error naming the file on failure.
    explicit GlyphAtlas(const std::string& fontFile);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // 0 far outside a glyph, 128 on its edge, 255 deep inside.
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    bool Has(char32_t codepoint) const { return glyphs_.count(codepoint) != 0; }

    // Width in canvas units of the widest line of `utf8` at a line height of `fontSize`.
    float Measure(std::string_view utf8, float fontSize) const;
    // Lays the text out centred vertically in a box of `box` canvas units, aligned sideways,
    // one line per '\n'. Characters the font lacks show as '?'.
    void Layout(std::string_view utf8, float fontSize, TextAlign align, eng::Vec2 box, std::vector<TextQuad>& out) const;

    // How far each side of a laid-out glyph quad lies outside the glyph's own drawing, in
    // canvas units at a line height of `fontSize`: the distance field's margin.
    float InkInset(float fontSize) const;

    // The font file the game ships with unless IDLEPARK_FONT names another.
    static std::string DefaultFontFile();

private:
    struct Glyph {
        int glyphIndex = 0;
        eng::Vec2 offset{0, 0};  // [Units: bake px] top-left of the bitmap from the pen, y down
        eng::Vec2 size{0, 0};    // [Units: bake px]
        eng::Vec2 uv0{0, 0}, uv1{0, 0};
        float advance = 0;       // [Units: bake px]
    };
    const Glyph& GlyphFor(char32_t c) const;
    float Kern(const Glyph& a, const Glyph& b) const;
    float LineHeightScale(float fontSize) const;

    std::vector<unsigned char> fontData_;
    struct FontInfo;
    std::unique_ptr<FontInfo> info_;
    float bakeScale_ = 1;  // font units to bake pixels
    float ascent_ = 0;     // [Units: bake px]
    float lineHeight_ = 0; // [Units: bake px] ascent - descent
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> pixels_;
    std::unordered_map<char32_t, Glyph> glyphs_;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(std::string_view utf8);

}  // namespace app

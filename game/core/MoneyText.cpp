#include "game/core/MoneyText.h"

#include <cstdint>
#include <stdexcept>

namespace game {

namespace {
// The last amount shown in plain digits, and the last shown in thousands.
constexpr std::int64_t kLastPlain = 999;
constexpr std::int64_t kLastThousands = 999999;

// Some locales separate decimals with a character outside ASCII; the counter's text is UTF-8.
std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string DecimalSeparator(const std::locale& locale) {
    // The wide facet names the separator as one character whatever the locale's encoding.
    const auto& punct = std::use_facet<std::numpunct<wchar_t>>(locale);
    const auto c = static_cast<char32_t>(punct.decimal_point());
    return c == 0 || c > 0x10FFFF ? std::string(".") : Utf8(c);
}

// value / unit with one decimal, half away from zero, as "I.F".
std::string OneDecimal(std::int64_t value, std::int64_t unit, const std::string& separator) {
    const std::int64_t tenthUnit = unit / 10;
    const std::int64_t tenths = (value + tenthUnit / 2) / tenthUnit;  // value is positive here
    return std::to_string(tenths / 10) + separator + std::to_string(tenths % 10);
}
}  // namespace

std::string FormatMoney(int amount, const std::locale& locale) {
    const std::int64_t m = amount;
    if (m <= kLastPlain) return "$" + std::to_string(m);
    const std::string separator = DecimalSeparator(locale);
    if (m <= kLastThousands) return "$" + OneDecimal(m, 1000, separator) + "K";
    return "$" + OneDecimal(m, 1000000, separator) + "M";
}

const std::locale& UserLocale() {
    static const std::locale user = [] {
        try {
            return std::locale("");
        } catch (const std::runtime_error&) {
            return std::locale::classic();
        }
    }();
    return user;
}

}  // namespace game

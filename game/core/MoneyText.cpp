#include "game/core/MoneyText.h"

#include <clocale>
#include <cstdint>

namespace game {

namespace {
// The last amount shown in plain digits, and the last shown in thousands.
constexpr std::int64_t kLastPlain = 999;
constexpr std::int64_t kLastThousands = 999999;

// value / unit with one decimal, half away from zero, as "I.F".
std::string OneDecimal(std::int64_t value, std::int64_t unit, char separator) {
    const std::int64_t tenthUnit = unit / 10;
    const std::int64_t tenths = (value + tenthUnit / 2) / tenthUnit;  // value is positive here
    return std::to_string(tenths / 10) + separator + std::to_string(tenths % 10);
}
}  // namespace

std::string FormatMoney(int amount, char decimalSeparator) {
    const std::int64_t m = amount;
    if (m <= kLastPlain) return "$" + std::to_string(m);
    if (m <= kLastThousands) return "$" + OneDecimal(m, 1000, decimalSeparator) + "K";
    return "$" + OneDecimal(m, 1000000, decimalSeparator) + "M";
}

char LocaleDecimalSeparator() {
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
}

}  // namespace game

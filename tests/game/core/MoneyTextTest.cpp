/*
 * Checks the text of the money counter: plain dollars below a thousand, then K and M with one
 * decimal, using the locale's decimal separator. It also checks that reading the player's locale
 * leaves the process-wide one alone.
 */
#include "game/core/MoneyText.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstring>
#include <locale>

namespace game {
namespace {

// A locale whose numbers separate decimals with `separator`, built in the test so no
// installed locale is needed.
std::locale WithDecimalPoint(wchar_t separator) {
    struct Punct : std::numpunct<wchar_t> {
        explicit Punct(wchar_t c) : c_(c) {}
        wchar_t do_decimal_point() const override { return c_; }
        wchar_t c_;
    };
    // The locale owns the facet and deletes it along with its last copy, so the plain new needs no
    // delete.
    return std::locale(std::locale::classic(), new Punct(separator));
}

TEST(MoneyTextTest, CounterTexts) {
    struct Case { int amount; const char* text; };
    // Halves round up, so 1250 gives 1.3K. The unit is chosen before rounding, so 999950 gives
    // 1000.0K and not 1.0M. Negative amounts are never shortened.
    const Case cases[] = {
        {0, "$0"}, {999, "$999"}, {-5, "$-5"}, {-1500, "$-1500"}, {INT_MIN, "$-2147483648"},
        {1000, "$1.0K"}, {1050, "$1.1K"}, {1250, "$1.3K"}, {1500, "$1.5K"}, {999949, "$999.9K"},
        {999950, "$1000.0K"}, {999999, "$1000.0K"}, {1000000, "$1.0M"}, {2500000, "$2.5M"},
        {2147483647, "$2147.5M"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMoney(c.amount, std::locale::classic()), c.text) << c.amount;
}

TEST(MoneyTextTest, DecimalSeparatorFollowsTheLocale) {
    EXPECT_EQ(FormatMoney(1500, WithDecimalPoint(L',')), "$1,5K");
    EXPECT_EQ(FormatMoney(2500000, WithDecimalPoint(L',')), "$2,5M");
    EXPECT_EQ(FormatMoney(999, WithDecimalPoint(L',')), "$999");
    EXPECT_EQ(FormatMoney(1500, WithDecimalPoint(L'\u066B')), "$1\u066B5K");  // written as UTF-8
}

TEST(MoneyTextTest, ReadingThePlayersLocaleLeavesTheProcessInTheCLocale) {
    (void)FormatMoney(1500);  // the player's locale, by default
    // A null argument only queries the locale and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
    EXPECT_EQ(std::locale(), std::locale::classic());
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

}  // namespace
}  // namespace game

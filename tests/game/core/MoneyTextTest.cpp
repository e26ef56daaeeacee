#include "game/core/MoneyText.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>

namespace game {
namespace {

TEST(MoneyTextTest, CounterTexts) {
    struct Case { int amount; const char* text; };
    const Case cases[] = {
        {0, "$0"}, {999, "$999"}, {-5, "$-5"}, {-1500, "$-1500"}, {INT_MIN, "$-2147483648"},
        {1000, "$1.0K"}, {1050, "$1.1K"}, {1250, "$1.3K"}, {1500, "$1.5K"}, {999949, "$999.9K"},
        {999950, "$1000.0K"}, {999999, "$1000.0K"}, {1000000, "$1.0M"}, {2500000, "$2.5M"},
        {2147483647, "$2147.5M"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMoney(c.amount, '.'), c.text) << c.amount;
}

TEST(MoneyTextTest, DecimalSeparatorFollowsTheLocale) {
    EXPECT_EQ(FormatMoney(1500, ','), "$1,5K");
    const char* previous = std::setlocale(LC_NUMERIC, "C");
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(LocaleDecimalSeparator(), '.');
}

}  // namespace
}  // namespace game

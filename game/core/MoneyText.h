#pragma once

#include <locale>
#include <string>

namespace game {

// The player's own locale, as the environment names it, read once. The process-wide locale
// is left as it is (C), so level files, saves, reports and logs read and write the same
// everywhere. A locale the system does not have gives the C locale.
const std::locale& UserLocale();

// The money counter's text: "$999", "$1.5K", "$1000.0K", "$2.5M", "$-5". Thousands and
// millions keep one decimal, rounded half away from zero in integers (so binary float error
// cannot flip a half), written with the locale's decimal separator (as UTF-8).
std::string FormatMoney(int amount, const std::locale& locale = UserLocale());

}  // namespace game

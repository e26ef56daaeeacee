#pragma once

#include <string>

namespace game {

// The money counter's text: "$999", "$1.5K", "$1000.0K", "$2.5M", "$-5". Thousands and
// millions keep one decimal, rounded half away from zero in integers (so binary float error
// cannot flip a half), written with the given decimal separator.
std::string FormatMoney(int amount, char decimalSeparator);

// The decimal separator of the user's current locale ("." in the C locale).
char LocaleDecimalSeparator();

}  // namespace game

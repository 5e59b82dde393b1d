// How labels show numbers: whole numbers in plain decimal, floats in the shortest form that reads back as
// the same float (0.99, 49.9, 70, 12.5), and counters rounded to whole numbers with grouped thousands.
#pragma once

#include <string>

namespace tumblix {

std::string NumberText(int value);
std::string NumberText(float value);
// Rounded to the nearest whole number, halves away from zero, thousands separated by commas: 1234.5 gives
// "1,235", -0.4 gives "0".
std::string GroupedNumberText(double value);

} // namespace tumblix

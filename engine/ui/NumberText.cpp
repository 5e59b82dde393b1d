/*
 * Formats numbers as text independently of any widget, handling NaN and the infinities before
 * finite values are converted.
 */
#include "engine/ui/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tumblix {

std::string NumberText(int value) {
    return std::to_string(value);
}

std::string NumberText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return ec == std::errc() ? std::string(buf, end) : std::string("NaN");
}

std::string GroupedNumberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    const double rounded = std::round(value);
    // The largest double has 309 digits before the point, so its full decimal form fits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", std::fabs(rounded));
    const std::string digits(buf);
    // A negative zero is not below zero, so a small negative value gets no sign.
    std::string out = rounded < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes where the digits left form whole groups of three: 1234567 gets one before
        // the 2 and one before the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

} // namespace tumblix

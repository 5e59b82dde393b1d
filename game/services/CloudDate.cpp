/*
 * Turns a time point in whole seconds into a display text and a wire text, and reads the wire form
 * back. The JSON readers go through Parse, so a malformed date in a reply throws instead of giving
 * a wrong day.
 */
#include "game/services/CloudDate.h"

#include <cstdio>
#include <stdexcept>

std::string CloudDate::ToString() const {
    using namespace std::chrono;
    // floor rounds towards the past, which keeps the time of day positive before 1970: one second
    // before the epoch gives the day before and 23:59:59.
    const sys_days day = floor<days>(value);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{value - day};
    char text[32];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d %02d:%02d:%02d", static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

// Year first, with T and Z, as Parse expects; ToString puts the month first, so its text cannot be
// parsed back.
std::string CloudDate::ToWire() const {
    using namespace std::chrono;
    const sys_days day = floor<days>(value);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> time{value - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return text;
}

CloudDate CloudDate::Parse(const std::string& text) {
    using namespace std::chrono;
    int y = 0;
    unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    int used = 0;
    // %n is not counted among the seven conversions; it stores the characters read, and comparing
    // that with the length rejects trailing text. The time is checked here because ok() below
    // covers only the date.
    if (std::sscanf(text.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u%c%n", &y, &mo, &d, &h, &mi, &s, &z, &used) != 7 ||
        z != 'Z' || static_cast<size_t>(used) != text.size() || h > 23 || mi > 59 || s > 59)
        throw std::invalid_argument("not a date: \"" + text + "\"");
    const year_month_day ymd{year{y}, month{mo}, day{d}};
    // Catches dates whose fields read well but do not exist, such as 2024-02-30.
    if (!ymd.ok()) throw std::invalid_argument("not a date: \"" + text + "\"");
    return {sys_days{ymd} + hours{h} + minutes{mi} + seconds{s}};
}

void from_json(const nlohmann::json& j, CloudDate& date) {
    date = CloudDate::Parse(j.get<std::string>());
}

// at() throws on a missing key, so a partial reply is not accepted with default values.
void from_json(const nlohmann::json& j, DayCheckReply& r) {
    j.at("currentDay").get_to(r.currentDay);
    j.at("isDayPassed").get_to(r.isDayPassed);
    j.at("lastDay").get_to(r.lastDay);
}

std::string DayCheckLine(const DayCheckReply& r) {
    return std::string("$ Formate data ") + (r.isDayPassed ? "True" : "False") +
           " currentData:" + r.currentDay.ToString() + ", LastDAy: " + r.lastDay.ToString();
}

// A date and time as the day check's reply carries it: ISO 8601 UTC text ("2027-01-01T00:00:00Z") on the
// wire, the invariant default form ("01/01/2027 00:00:00") in logs.
#pragma once

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

struct CloudDate {
    std::chrono::sys_seconds value{};

    std::string ToString() const;
    // The wire form, as Parse reads it.
    std::string ToWire() const;
    // Throws std::invalid_argument for text not of the wire form.
    static CloudDate Parse(const std::string& text);

    friend bool operator==(const CloudDate&, const CloudDate&) = default;
};

void from_json(const nlohmann::json& j, CloudDate& date);

// The reply of the cloud function "HasPassedDay".
struct DayCheckReply {
    CloudDate currentDay;
    bool isDayPassed = false;
    CloudDate lastDay;
};

void from_json(const nlohmann::json& j, DayCheckReply& r);

// The log line of a reply.
std::string DayCheckLine(const DayCheckReply& r);

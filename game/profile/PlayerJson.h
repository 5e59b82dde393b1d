// The profile's JSON form: every field in declaration order on the way out, and a lenient read that lays the
// stored values over a new record on the way in.
#pragma once

#include "game/profile/Player.h"

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

nlohmann::ordered_json ToJson(const Player& player);

// Absent and unknown keys are no error; a value of the wrong type or out of range keeps the record's value
// and logs an error line naming the key; fixed-length arrays keep their length whatever the text holds.
// source names the file in those lines; replaced, when given, receives the key of each value not kept.
void FromJson(const nlohmann::json& json, Player& player, const std::string& source,
              std::vector<std::string>* replaced = nullptr);

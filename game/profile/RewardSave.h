// The daily-reward record; the day check replaces it with a new one when a new day begins.
#pragma once

#include <cstdint>

namespace Assets::RewardSystem {

class RewardSave {
public:
    bool isFreeSpin = true;
    bool isFreePoint = true;
    std::int32_t dailyChestPoint = 0;
    bool isOpened = false;

    friend bool operator==(const RewardSave&, const RewardSave&) = default;
};

} // namespace Assets::RewardSystem

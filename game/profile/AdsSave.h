// The count of rewarded ads watched for ad-unlocked costume elements: one counter for all of them.
#pragma once

#include <cstdint>

struct AdsSave {
    std::int32_t characteAds = 0;

    friend bool operator==(const AdsSave&, const AdsSave&) = default;
};

// Millisecond clocks of the networking service and the wrapping 32-bit server timestamp.
#pragma once

#include <chrono>
#include <cstdint>

namespace tumblix {

class MsClock {
public:
    virtual ~MsClock() = default;
    virtual int64_t NowMs() const = 0;
};

// Moves only when told: tests and the in-process hub.
class ManualMsClock final : public MsClock {
public:
    explicit ManualMsClock(int64_t start = 0) : now_(start) {}
    int64_t NowMs() const override { return now_; }
    void Advance(int64_t ms) { now_ += ms; }
    void Set(int64_t ms) { now_ = ms; }

private:
    int64_t now_;
};

class SteadyMsClock final : public MsClock {
public:
    int64_t NowMs() const override {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
};

// The server timestamp is a signed 32-bit count of milliseconds that wraps around.
inline int32_t WrapTimestamp(int64_t ms) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

// later - earlier by 32-bit two's-complement subtraction, right across the wrap.
inline int32_t TimestampDiff(int32_t later, int32_t earlier) {
    return static_cast<int32_t>(static_cast<uint32_t>(later) - static_cast<uint32_t>(earlier));
}

} // namespace tumblix

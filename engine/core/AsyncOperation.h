// An operation that finishes over later frames (scene loads and unloads); awaitable from routines.
#pragma once

#include "engine/core/CallbackList.h"

#include <memory>

namespace tumblix {

class AsyncOperation {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : progress_; }
    // Raised once when it finishes; a listener added after that runs at once. A listener that throws is
    // logged; the other listeners and the rest of the frame's scene requests still run.
    void OnCompleted(std::function<void(AsyncOperation&)> fn) {
        if (done_)
            Guarded([&] { fn(*this); });
        else
            completed_.Add(std::move(fn));
    }
    void Complete() {
        if (done_) return;
        done_ = true;
        completed_.InvokeGuarded(*this);
        completed_.Clear();
    }
    void SetProgress(float p) { progress_ = p; }

private:
    bool done_ = false;
    float progress_ = 0;
    CallbackList<AsyncOperation&> completed_;
};

using AsyncOp = std::shared_ptr<AsyncOperation>;

} // namespace tumblix

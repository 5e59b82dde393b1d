/*
 * Makes shared clips, checking the length before the clip becomes const, so playback code can
 * compare with it without meeting NaN.
 */
#include "engine/av/AudioClip.h"

#include "engine/core/Log.h"

#include <cmath>

namespace tumblix {

AudioClipRef MakeAudioClip(std::string name, float lengthSeconds) {
    if (!std::isfinite(lengthSeconds) || lengthSeconds < 0) {
        Debug::LogError("AudioClip '" + name + "': bad length, taken as 0");
        lengthSeconds = 0;
    }
    return std::make_shared<const AudioClip>(AudioClip{std::move(name), lengthSeconds});
}

} // namespace tumblix

// A sound asset: shared and immutable once made; the headless engine knows only its name and length.
#pragma once

#include <memory>
#include <string>

namespace tumblix {

struct AudioClip {
    std::string name;
    float length = 0; // seconds at pitch 1
};

using AudioClipRef = std::shared_ptr<const AudioClip>;

// A negative or non-finite length is an error line and becomes 0.
AudioClipRef MakeAudioClip(std::string name, float lengthSeconds);

} // namespace tumblix

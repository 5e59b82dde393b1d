// What the UI renderer drew in a frame, as tests read it back beside a screenshot.
#pragma once

#include "engine/math/Types.h"

#include <string>

namespace tumblix {

// Window pixels, from the top left as a screenshot reads them.
struct PixelBox {
    int x = 0, y = 0, width = 0, height = 0;
};

// One image or label as the last frame drew it (after clipping), for tests that read a picture.
struct UiDrawn {
    enum class Kind { Image, Text };
    Kind kind = Kind::Image;
    std::string path;  // the object's path from its canvas ("Canvas/TopBar/MenuTitle")
    std::string text;  // a label's text as it reads; an image's sprite id
    bool missing = false; // an image whose sprite did not load (drawn white)
    PixelBox box;         // the quad of an image; the ink box of a label
    int pixels = 0;       // a label's largest font size, in pixels
    Color color;          // as drawn: tint and fades applied
};

} // namespace tumblix

// The size of the picture in pixels: the window writes it when it opens and on every resize; headless runs
// keep the default so that camera rays and UI layout read the same numbers in every mode.
#pragma once

namespace tumblix {

class Screen {
public:
    static constexpr int kDefaultWidth = 1280;
    static constexpr int kDefaultHeight = 720;

    static int width();
    static int height();
    // Sizes below one pixel are raised to one.
    static void SetSize(int width, int height);
};

} // namespace tumblix

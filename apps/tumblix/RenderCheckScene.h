// "RenderCheck": a small scene that the render tests start the client with (--scene RenderCheck) to look
// at its pixels. A 1280 x 720 canvas in pixels over a camera at the origin looking along +z.
#pragma once

namespace tumblix::apps {

inline constexpr const char* kRenderCheckScene = "RenderCheck";

// In window pixels from the top left, as a screenshot reads them, at 1280 x 720.
struct PixelRect {
    int x, y, width, height;
};
// The red box, in front of the camera: it covers the centre of the picture.
inline constexpr int kBoxCentreX = 640, kBoxCentreY = 360;
// A blue button with a tint of its own.
inline constexpr PixelRect kButtonRect{40, 40, 200, 80};
inline constexpr unsigned char kButtonRgb[3] = {30, 60, 220};
// A white panel with a black label "Tumblix" on it.
inline constexpr PixelRect kLabelRect{900, 40, 300, 100};
// Where a green box would show if its hidden renderer drew (disabled renderer; and one under an inactive
// parent).
inline constexpr PixelRect kHiddenRect{1000, 450, 160, 160};
inline constexpr PixelRect kHiddenParentRect{120, 450, 160, 160};

// Registers the scene with the scene manager.
void RegisterRenderCheckScene();

} // namespace tumblix::apps

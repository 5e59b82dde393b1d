#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <cmath>

namespace tumblix {

bool Graphic::Hittable() const {
    return raycastTarget_ && isActiveAndEnabled() && CanvasGroup::AllowsRaycasts(gameObject());
}

void Image::SetFillAmount(float amount) {
    if (std::isnan(amount)) {
        Debug::LogError("Image '" + gameObject().name() + "': NaN fill amount refused");
        return;
    }
    fillAmount_ = std::clamp(amount, 0.0f, 1.0f);
}

std::string RichText::GetParsedText() const {
    const std::string& s = text();
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') {
            const auto close = s.find('>', i);
            // A lone '<' is text, not a tag.
            if (close != std::string::npos && close > i + 1 && s.find('<', i + 1) > close) {
                i = close;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace tumblix

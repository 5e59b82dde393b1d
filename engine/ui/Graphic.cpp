/*
 * Decides whether a graphic can be hit, guards the image fill, and reads label markup.
 * GetParsedText drops the tags, while GetRuns walks the same text with the same tag rule and turns
 * tags into style state. Text gathers in a pending buffer that is flushed as a run at each tag,
 * line break and the end, so a run has a single style.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace tumblix {

bool Graphic::Hittable() const {
    return raycastTarget_ && isActiveAndEnabled() && CanvasGroup::AllowsRaycasts(gameObject());
}

void Image::SetFillAmount(float amount) {
    // NaN has to be caught here because std::clamp would return it unchanged.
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
            // A tag needs a '>' with at least one character before it and no other '<' in between.
            // In "1 < 2 <b>x" the first '<' meets another '<' before the '>', so it stays as text
            // and just "<b>" is dropped; "<>" stays too.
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

namespace {
// Takes a colour name in lower case or # with 6 or 8 hex digits in either case, optionally in
// double quotes. On failure out is left untouched.
bool ParseColor(std::string v, Color& out) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    static const std::pair<const char*, Color> names[] = {
        {"white", {1, 1, 1, 1}},      {"black", {0, 0, 0, 1}},         {"red", {1, 0, 0, 1}},
        {"green", {0, 0.5f, 0, 1}},   {"blue", {0, 0, 1, 1}},          {"yellow", {1, 0.92f, 0.016f, 1}},
        {"orange", {1, 0.65f, 0, 1}}, {"grey", {0.5f, 0.5f, 0.5f, 1}}, {"gray", {0.5f, 0.5f, 0.5f, 1}},
        {"cyan", {0, 1, 1, 1}},       {"magenta", {1, 0, 1, 1}},       {"lime", {0, 1, 0, 1}},
    };
    for (auto& [name, c] : names)
        if (v == name) {
            out = c;
            return true;
        }
    if (v.size() != 7 && v.size() != 9) return false;
    if (v[0] != '#') return false;
    // Alpha starts at 1, so the six-digit form is opaque.
    float ch[4] = {0, 0, 0, 1};
    // Two digits make one channel: "#FF8000" gives bytes 255, 128 and 0, hence about 1, 0.5 and 0.
    for (std::size_t i = 1, k = 0; i < v.size(); i += 2, ++k) {
        int byte = 0;
        for (std::size_t j = i; j < i + 2; ++j) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(v[j])));
            const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            byte = byte * 16 + d;
        }
        ch[k] = static_cast<float>(byte) / 255.0f;
    }
    out = {ch[0], ch[1], ch[2], ch[3]};
    return true;
}
} // namespace

std::vector<TextRun> RichText::GetRuns() const {
    const std::string& s = text();
    std::vector<TextRun> runs;
    // Depths rather than flags, so in "<b><b>x</b>y" the y is still bold. Surplus closing tags
    // stop at 0.
    int bold = 0, italic = 0;
    // The bottom entry of both stacks is the label's own style. Closing tags never pop it, so
    // back() is valid in flush.
    std::vector<Color> colors{color()};
    std::vector<float> sizes{0};
    std::string pending;
    auto flush = [&] {
        if (pending.empty()) return;
        TextRun r;
        r.text = std::move(pending);
        pending.clear();
        r.bold = bold > 0;
        r.italic = italic > 0;
        r.color = colors.back();
        r.size = sizes.back();
        runs.push_back(std::move(r));
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A break is a run without text, and open styles carry on after it.
        if (s[i] == '\n') {
            flush();
            TextRun br;
            br.newline = true;
            runs.push_back(br);
            continue;
        }
        if (s[i] == '<') {
            const auto close = s.find('>', i);
            // The same rule as GetParsedText: a lone '<' is text.
            if (close != std::string::npos && close > i + 1 && s.find('<', i + 1) > close) {
                const std::string tag = s.substr(i + 1, close - i - 1);
                // Text gathered so far must leave with the old style before the tag changes it.
                flush();
                Color c;
                if (tag == "b")
                    ++bold;
                else if (tag == "/b")
                    bold = std::max(bold - 1, 0);
                else if (tag == "i")
                    ++italic;
                else if (tag == "/i")
                    italic = std::max(italic - 1, 0);
                else if (tag.rfind("color=", 0) == 0 && ParseColor(tag.substr(6), c))
                    colors.push_back(c);
                else if (tag == "/color" && colors.size() > 1)
                    colors.pop_back();
                else if (tag.rfind("size=", 0) == 0) {
                    char* end = nullptr;
                    const float v = std::strtof(tag.c_str() + 5, &end);
                    // The whole value must be a positive finite number: "size=20" is pushed,
                    // "size=20px" and "size=0" are not.
                    if (end && *end == 0 && std::isfinite(v) && v > 0) sizes.push_back(v);
                } else if (tag == "/size" && sizes.size() > 1)
                    sizes.pop_back();
                i = close;
                continue;
            }
        }
        pending += s[i];
    }
    flush();
    return runs;
}

} // namespace tumblix

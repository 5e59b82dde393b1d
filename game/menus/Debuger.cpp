/*
 * Two per-frame helpers that keep no state between frames: one polls a key and loads scene 0, the
 * other rebuilds a whole text from a watched label.
 */
#include "game/menus/Debuger.h"

#include "engine/core/GameObject.h"
#include "engine/core/Input.h"
#include "engine/core/Scene.h"
#include "engine/ui/Graphic.h"

#include <sstream>

void BuildManager::Update() {
    if (tumblix::Input::GetKeyDown(tumblix::KeyCode::F1)) tumblix::SceneManager::LoadScene(0);
}

namespace {
// Fixed notation with two decimals, so (1, 0.5, 0) reads "(1.00, 0.50, 0.00)".
std::string Vec(const tumblix::Vector3& v) {
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(2);
    out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
    return out.str();
}
} // namespace

void TextDebuger::Update() {
    tumblix::Text* out = debugText.get();
    const tumblix::RichText* watched = text.get();
    // With either reference empty the text keeps its last content.
    if (!out || !watched) return;
    const tumblix::Transform& t = watched->transform();
    std::ostringstream size;
    size << watched->fontSize();
    out->SetText("Scale : " + Vec(t.localScale()) + "\n Text : " + watched->text() +
                 "\n position : " + Vec(t.position()) + "\n FontSize : " + size.str());
}

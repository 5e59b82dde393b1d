// A keyboard-and-mouse test rig for a test movement controller placed in the scene: no show gate, a
// developer launch on P, and a first-person toggle on the secondary mouse button.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"

class CharacterCamera;
class CharacterControllerCustom;

class ThePlayerTest : public tumblix::Component {
public:
    tumblix::Ref<CharacterCamera> OrbitCamera;
    tumblix::Ref<tumblix::GameObject> CameraFollowPoint;
    tumblix::Ref<CharacterControllerCustom> Character;
    static constexpr const char* MouseXInput = "Mouse X";
    static constexpr const char* MouseYInput = "Mouse Y";
    static constexpr const char* MouseScrollInput = "Mouse ScrollWheel";

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    std::string TypeName() const override { return "ThePlayerTest"; }
};

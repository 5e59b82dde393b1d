// The avatar builder: shows one model piece per costume slot for a costume of seven element ids. It
// dresses the menu's preview from the profile and every networked avatar from its owner's costume
// properties "C1" to "C7".
#pragma once

#include "engine/av/Animator.h"
#include "engine/core/PrimitiveType.h"
#include "engine/math/Types.h"
#include "game/customization/BodyParts.h"
#include "net/service/NetworkBehaviour.h"
#include "net/service/NetworkView.h"

#include <array>
#include <cstdint>
#include <vector>

class CharacterCreator : public tumblix::NetworkBehaviour {
public:
    // Designer data: entry i is slot i, at most seven.
    std::vector<BodyParts> _bodyParts;
    tumblix::Ref<tumblix::Animator> _animator;

    void Start() override;
    void Update() override;

    void CreateCharacter(const std::array<std::int32_t, 7>& component);
    // One element in one slot (a preview); the other slots stay as they are.
    void CreateCharacter(int bodyIndex, int elementId);
    // The equipped costume again, dropping any preview.
    void RefreshCharacter();
    void VictoryAnim();

    // The costume in a room: the owner's "C1".."C7", 0 for a key that is missing or not an integer.
    static std::array<std::int32_t, 7> CostumeOf(const tumblix::Properties& owner);

    // Where each slot's pieces sit on a character two units tall (the icon generator draws them too).
    struct PieceLook {
        tumblix::PrimitiveType shape;
        tumblix::Vector3 position, scale;
    };
    static const PieceLook& LookOf(int slot); // slot 0 to 6

    // Designer data of the game's characters: under `parent`, one child per slot holding one inactive
    // piece per element of the catalogue (tinted with the element's colour), wired into `_bodyParts`.
    void BuildPieces(tumblix::Transform& parent);
};

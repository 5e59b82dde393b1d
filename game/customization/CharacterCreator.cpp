/*
 * Dresses a seven-slot character. Start takes the costume either from the network owner's
 * properties or from the saved profile, and both paths end in CreateCharacter, which passes one
 * element id to each entry of `_bodyParts`. BuildPieces fills that list from the costume
 * catalogue, so it has to run before a costume can show on a character built this way. Single-slot
 * previews change only the pieces, never the profile, which is why RefreshCharacter can undo them.
 */
#include "game/customization/CharacterCreator.h"

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/render/MeshRenderer.h"
#include "game/customization/Costumes.h"
#include "game/match/TumblixGame.h"
#include "game/profile/GameSettings.h"
#include "game/profile/UWorld.h"
#include "net/service/NetworkService.h"

#include <algorithm>

using Assets::Scripts::GameManager::UWorld;
using namespace tumblix;

void CharacterCreator::Start() {
    NetworkView* view = networkView();
    if (NetworkService::InRoom() && view) {
        // A view without an owner gets empty properties, so it wears element 0 in every slot.
        std::optional<NetPlayer> owner = view->Owner();
        CreateCharacter(CostumeOf(owner ? owner->props : Properties{}));
        return;
    }
    RefreshCharacter();
    _animator = GetComponent<Animator>();
}

std::array<std::int32_t, 7> CharacterCreator::CostumeOf(const Properties& owner) {
    // Zero-initialised, so a slot whose key is not found keeps element 0.
    std::array<std::int32_t, 7> costume{};
    for (std::size_t i = 0; i < costume.size(); ++i)
        if (const std::int32_t* id = Find<std::int32_t>(owner, TumblixGame::CUSTOM[i])) costume[i] = *id;
    return costume;
}

// Developer shortcut: L adds one Epic chest and saves. Epic is 2, so entry 2 of `allChest` grows
// by one, as does the `newChest` count.
void CharacterCreator::Update() {
    if (!Input::GetKeyDown(KeyCode::L) || !GameSettings::Current().developer || !UWorld::playerSaveData)
        return;
    Debug::LogError("Buy Chest " + std::to_string(static_cast<int>(ERarityType::Epic)));
    UWorld::playerSaveData->allChest[static_cast<std::size_t>(ERarityType::Epic)] += 1;
    UWorld::playerSaveData->newChest += 1;
    UWorld::AutoSave();
}

void CharacterCreator::CreateCharacter(const std::array<std::int32_t, 7>& component) {
    // Stops at the shorter of the two lists, so a character wired with fewer than seven slots is
    // dressed as far as it goes.
    for (std::size_t i = 0; i < _bodyParts.size() && i < component.size(); ++i)
        _bodyParts[i].SetElement(component[i]);
}

void CharacterCreator::CreateCharacter(int bodyIndex, int elementId) {
    if (bodyIndex < 0 || static_cast<std::size_t>(bodyIndex) >= _bodyParts.size()) {
        Debug::LogError("CharacterCreator: no slot " + std::to_string(bodyIndex));
        return;
    }
    _bodyParts[static_cast<std::size_t>(bodyIndex)].SetElement(elementId);
}

// Rewrites every wired slot from the profile, which is what removes a preview. Without a loaded
// profile the current look stays.
void CharacterCreator::RefreshCharacter() {
    if (UWorld::playerSaveData) CreateCharacter(UWorld::playerSaveData->custumiseData);
}

void CharacterCreator::VictoryAnim() {
    if (_animator) _animator->SetTrigger("Succes");
}

const CharacterCreator::PieceLook& CharacterCreator::LookOf(int slot) {
    static const PieceLook kLooks[7] = {
        {PrimitiveType::Capsule, {0, 1, 0}, {1, 1, 1}},                    // main body
        {PrimitiveType::Cube, {0, 1, 0.35f}, {0.6f, 0.4f, 0.2f}},          // body part
        {PrimitiveType::Sphere, {0, 1.55f, 0.45f}, {0.4f, 0.2f, 0.1f}},    // eyes
        {PrimitiveType::Sphere, {0.6f, 1, 0}, {0.3f, 0.3f, 0.3f}},         // gloves
        {PrimitiveType::Cube, {0, 2.1f, 0}, {0.5f, 0.3f, 0.5f}},           // head parts
        {PrimitiveType::Cube, {0, 1.3f, 0.48f}, {0.3f, 0.08f, 0.05f}},     // mouth
        {PrimitiveType::Cylinder, {0, 0.6f, -0.5f}, {0.15f, 0.3f, 0.15f}}, // tails
    };
    // Out-of-range slots are clamped: -3 gives the main body's look and 9 the tails'.
    return kLooks[std::clamp(slot, 0, 6)];
}

void CharacterCreator::BuildPieces(Transform& parent) {
    _bodyParts.assign(7, {});
    for (int slot = 0; slot < 7; ++slot) {
        BodyParts& part = _bodyParts[static_cast<std::size_t>(slot)];
        part.BodyPart = static_cast<EBodyPart>(slot);
        GameObject& holder = parent.gameObject().CreateChild(ToString(part.BodyPart));
        std::vector<std::shared_ptr<const Body>> elements = Costumes::LoadSlot(part.BodyPart);
        // The table is indexed by element id, so it is sized by the largest id, not by the number
        // of elements. Ids 0, 2 and 5 give six entries, with 1, 3 and 4 left empty.
        int count = 0;
        for (const auto& e : elements)
            count = std::max(count, e->id + 1);
        part._obj.assign(static_cast<std::size_t>(count), {});
        for (const auto& e : elements) {
            GameObject& piece =
                holder.CreateChild(std::string(ToString(part.BodyPart)) + "_" + std::to_string(e->id));
            piece.SetActive(false);
            const PieceLook& look = LookOf(slot);
            piece.transform().SetLocalPosition(look.position);
            piece.transform().SetLocalScale(look.scale);
            piece.AddComponent<MeshRenderer>(look.shape, e->color);
            part._obj[static_cast<std::size_t>(e->id)] = &piece;
        }
    }
}

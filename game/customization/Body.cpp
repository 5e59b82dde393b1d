/*
 * Connects a slot element to the player's profile, where bodyType selects the slot and id the
 * element within it. FromJson builds the element and insists that its declared slot matches the
 * folder it was loaded from.
 */
#include "game/customization/Body.h"

#include "game/customization/Costumes.h"
#include "game/profile/UWorld.h"

using Assets::Scripts::GameManager::UWorld;

bool Body::GetOwned() const {
    return UWorld::ContainElement(*this);
}

void Body::SelectElement() const {
    // Each slot holds one id, so this replaces the element worn there before.
    UWorld::playerSaveData->custumiseData.at(static_cast<std::size_t>(bodyType)) = id;
}

void Body::Buy() const {
    // Set before the save, so that the saved profile includes the new element.
    UWorld::playerSaveData->ownedBodyElement(static_cast<int>(bodyType), id) = true;
    UWorld::AutoSave();
}

Body Body::FromJson(const tumblix::ResourceReader& in) {
    Body b;
    b.id = in.Int("id", 0, Costumes::kMaxElementId);
    b.ReadCommon(in);
    b.bodyType = in.Enum<EBodyPart>("bodyType", {{"MainBody", EBodyPart::MainBody},
                                                 {"BodyPart", EBodyPart::BodyPart},
                                                 {"Eyes", EBodyPart::Eyes},
                                                 {"Gloves", EBodyPart::Gloves},
                                                 {"HeadParts", EBodyPart::HeadParts},
                                                 {"Mouth", EBodyPart::Mouth},
                                                 {"Tails", EBodyPart::Tails}});
    // An element without a colour is white; alpha is fixed at 1.
    const tumblix::Vector3 tint = in.Vec3Or("color", {1, 1, 1});
    b.color = {tint.x, tint.y, tint.z, 1};
    const std::string& path = in.ResourcePath();
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    // Takes the last folder name: "Costumize/3_X/cap" gives "3_X". When the folder has no slash,
    // rfind returns npos, adding 1 wraps to 0, and the whole string is used.
    const int slot = Costumes::SlotOfFolder(folder.substr(folder.rfind('/') + 1));
    if (slot != static_cast<int>(b.bodyType))
        in.Field("bodyType")
            .Fail(std::string("slot ") + ToString(b.bodyType) + " is not the slot of its folder \"" + folder +
                  "\"");
    return b;
}

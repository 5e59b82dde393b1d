// Costume slots: 0 to 6 index the equipped costume and the rows of the ownership matrix.
#pragma once

enum class EBodyPart : int {
    MainBody = 0,
    BodyPart = 1,
    Eyes = 2,
    Gloves = 3,
    HeadParts = 4,
    Mouth = 5,
    Tails = 6,
    FullCharacter = 7,
    Lenght [[deprecated("Do not use this")]] = 8,
};

// The member name ("Eyes"), as analytics item ids carry it.
inline const char* ToString(EBodyPart part) {
    switch (part) {
    case EBodyPart::MainBody:
        return "MainBody";
    case EBodyPart::BodyPart:
        return "BodyPart";
    case EBodyPart::Eyes:
        return "Eyes";
    case EBodyPart::Gloves:
        return "Gloves";
    case EBodyPart::HeadParts:
        return "HeadParts";
    case EBodyPart::Mouth:
        return "Mouth";
    case EBodyPart::Tails:
        return "Tails";
    case EBodyPart::FullCharacter:
        return "FullCharacter";
    default:
        return "Lenght";
    }
}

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

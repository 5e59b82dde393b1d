/*
 * Gives a new record a random numbered name, such as "Player 1234".
 */
#include "game/profile/Player.h"

#include "engine/core/Random.h"

Player::Player() : name("Player " + std::to_string(tumblix::Random::Range(1000, 2000))) {}

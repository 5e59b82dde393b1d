#pragma once

namespace tumblix {

// Asks for the cache lines of an object that a loop will reach a few items later. A step of the physics
// world leaves most of what our own passes over bodies and bones touch out of the cache; asking ahead lets
// those misses overlap instead of being waited on one after the other. Changes no result.
inline void Prefetch(const void* object, int lines = 1) {
    const char* p = static_cast<const char*>(object);
    for (int i = 0; i < lines; ++i)
        __builtin_prefetch(p + 64 * i);
}

} // namespace tumblix

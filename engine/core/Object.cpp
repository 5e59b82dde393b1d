/*
 * Hands out the table slots behind weak handles and ties one to each object's lifetime. The
 * constructor acquires a slot and the destructor releases it, which turns existing handles to the
 * object dead.
 */
#include "engine/core/Object.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace tumblix {
namespace detail {

std::uint32_t HandleTable::Acquire() {
    // A reused slot keeps its raised generation: slot 5 freed at generation 1 returns at 2, so an
    // old handle (5, 1) still reads as none.
    if (freeTop != 0) {
        const std::uint32_t i = freeTop;
        freeTop = slots[i].nextFree;
        return i;
    }
    if (count == 0) {
        // Slot 0 stays empty: index 0 is no object's.
        slots = new Slot[64];
        capacity = 64;
        count = 1;
    } else if (count == capacity) {
        // Doubles the table, from 64 to 128 for instance, and keeps every index valid.
        auto* grown = new Slot[std::size_t{capacity} * 2];
        std::copy(slots, slots + count, grown);
        delete[] slots;
        slots = grown;
        capacity *= 2;
    }
    slots[count] = Slot{};
    return count++;
}

void HandleTable::Release(std::uint32_t index) {
    auto& slot = slots[index];
    ++slot.generation;
    slot.nextFree = freeTop;
    freeTop = index;
}

} // namespace detail

namespace detail {
void DeadHandle(const char* typeName) {
    int status = 0;
    // The demangled name is malloc'd, hence the free deleter; if demangling fails, the raw name is
    // printed.
    std::unique_ptr<char, void (*)(void*)> readable(abi::__cxa_demangle(typeName, nullptr, nullptr, &status),
                                                    std::free);
    std::fprintf(stderr, "Ref<%s>: dereferenced a handle to an object that is gone\n",
                 status == 0 && readable ? readable.get() : typeName);
    std::abort();
}
} // namespace detail

namespace {
std::int64_t nextInstanceId = 1;
}

Object::Object() : slot_(detail::HandleTable::Acquire()), instanceId_(nextInstanceId++) {}

// Runs after the derived destructors, so handles still read as alive during those.
Object::~Object() {
    detail::HandleTable::Release(slot_);
}

} // namespace tumblix

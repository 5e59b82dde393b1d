#include "engine/core/Object.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace tumblix {
namespace detail {

std::vector<std::uint32_t>& HandleTable::Free() {
    static Forever<std::vector<std::uint32_t>> free;
    return free.value;
}

std::uint32_t HandleTable::Acquire(Object* object) {
    auto& slots = Slots();
    auto& free = Free();
    if (!free.empty()) {
        std::uint32_t i = free.back();
        free.pop_back();
        slots[i].object = object;
        return i;
    }
    slots.push_back({object, 1});
    return static_cast<std::uint32_t>(slots.size() - 1);
}

void HandleTable::Release(std::uint32_t index) {
    auto& slot = Slots()[index];
    slot.object = nullptr;
    ++slot.generation;
    Free().push_back(index);
}

} // namespace detail

namespace detail {
void DeadHandle(const char* typeName) {
    int status = 0;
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

Object::Object() : slot_(detail::HandleTable::Acquire(this)), instanceId_(nextInstanceId++) {}

Object::~Object() {
    detail::HandleTable::Release(slot_);
}

} // namespace tumblix

// Base of every engine object (scene objects and components) and the generation-checked weak handle to one.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <typeinfo>
#include <vector>

namespace tumblix {

class Object;

namespace detail {
struct Slot {
    std::uint32_t generation = 1;
    std::uint32_t nextFree = 0; // while free: the slot freed before it (0 ends the list)
};
// One table for the process: a freed slot bumps its generation, so every handle to it reads as none. It only
// grows, so an index once handed out stays valid; slot 0 is never handed out. Plain constant-initialised data,
// never freed: handles are read on every hot path (no first-use check), and objects destroyed among the
// statics at exit still release their slots into it. The free slots are a stack threaded through the table.
struct HandleTable {
    static inline constinit Slot* slots = nullptr;
    static inline constinit std::uint32_t count = 0;
    static inline constinit std::uint32_t capacity = 0;
    static inline constinit std::uint32_t freeTop = 0; // the slot freed last; 0 when none is free
    static std::uint32_t Acquire();
    static void Release(std::uint32_t index);
};
// A dead handle dereferenced (debug builds): names the handle's type and aborts.
[[noreturn]] void DeadHandle(const char* typeName);
} // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    // Unique for the run, never reused.
    std::int64_t GetInstanceID() const { return instanceId_; }

    std::uint32_t HandleIndex() const { return slot_; }
    std::uint32_t HandleGeneration() const { return detail::HandleTable::slots[slot_].generation; }

protected:
    std::string name_;

private:
    std::uint32_t slot_;
    std::int64_t instanceId_;
};

// A weak reference: reads as none once its object is freed, and never dangles.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) {
        if (object) {
            index_ = object->HandleIndex();
            generation_ = object->HandleGeneration();
            ptr_ = object;
        }
    }
    Ref(T& object) : Ref(&object) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}

    // A handle that points somewhere was made from a live object, so its index is in the table.
    T* get() const {
        if (!ptr_) return nullptr;
        return detail::HandleTable::slots[index_].generation == generation_ ? ptr_ : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const {
        T* object = get();
#ifndef NDEBUG
        if (!object) detail::DeadHandle(typeid(T).name());
#endif
        return *object;
    }
    explicit operator bool() const {
        return get() != nullptr;
    }
    bool alive() const {
        return get() != nullptr;
    }
    void reset() {
        *this = Ref();
    }

    friend bool operator==(const Ref& a, const Ref& b) {
        return a.get() == b.get();
    }
    friend bool operator==(const Ref& a, const T* b) {
        return a.get() == b;
    }

private:
    T* ptr_ = nullptr;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

} // namespace tumblix

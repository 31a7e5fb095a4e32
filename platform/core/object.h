// Identity of engine-owned things and the generational handles that hold them across frames:
// a Ref turns empty the moment its target is destroyed.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace platform {

class Object;

// Slots of live objects; a slot's generation moves on when its object dies, so old handles miss.
class HandleTable {
  public:
    struct Handle {
        uint32_t index = 0;
        uint32_t generation = 0;  // 0 never names a live object
        bool operator==(const Handle&) const = default;
    };
    static HandleTable& instance();
    Handle acquire(Object* object);
    void release(Handle handle);
    Object* resolve(Handle handle) const {
        if (handle.generation == 0 || handle.index >= slots_.size()) return nullptr;
        const Slot& s = slots_[handle.index];
        return s.generation == handle.generation ? s.object : nullptr;
    }

  private:
    struct Slot {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

// Base of scene objects and components: anything a Ref can point at.
class Object {
  public:
    Object() : handle_(HandleTable::instance().acquire(this)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { HandleTable::instance().release(handle_); }
    HandleTable::Handle handle() const { return handle_; }

  private:
    HandleTable::Handle handle_;
};

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : HandleTable::Handle{}) {}
    Ref(T& target) : Ref(&target) {}
    template <class U>
    requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        Object* o = HandleTable::instance().resolve(handle_);
        return o ? static_cast<T*>(o) : nullptr;
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset() { handle_ = {}; }

  private:
    HandleTable::Handle handle_;
};

}  // namespace platform

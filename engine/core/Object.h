// Intrusive reference counting for engine objects, with an autorelease pool drained every frame.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace gf {

// Base of every reference-counted engine object. A new object starts with one reference held by
// its creator; factory functions (`create`) hand that reference to the autorelease pool, so an
// object nobody retains by the end of the frame is destroyed.
class Object {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    void retain() { ++refCount_; }
    void release();
    // Hands one reference to the autorelease pool; it is released when the pool drains.
    Object* autorelease();
    int referenceCount() const { return refCount_; }
    // A number no other object of this run has had or will have: what to remember an object by
    // without holding it (a later object made at the same address has another).
    std::uint64_t serial() const { return serial_; }

private:
    static std::uint64_t nextSerial();

    int refCount_ = 1;
    const std::uint64_t serial_ = nextSerial();
};

// Holds the references given by `autorelease` until `drain`, which the engine calls at the end
// of every frame (and when it shuts down).
class AutoreleasePool {
public:
    static void add(Object* object);
    static void drain();
    static std::size_t size();
};

// Owning handle: retains what it points at and releases it when it lets go.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : object_(p) { if (object_) object_->retain(); }  // NOLINT: implicit by design
    Ref(const Ref& o) : object_(o.object_) { if (object_) object_->retain(); }
    Ref(Ref&& o) noexcept : object_(std::exchange(o.object_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& o) : object_(o.get()) { if (object_) object_->retain(); }
    ~Ref() { if (object_) object_->release(); }
    Ref& operator=(Ref o) noexcept { std::swap(object_, o.object_); return *this; }

    // Takes over a reference the caller already holds (no extra retain).
    static Ref adopt(T* p) { Ref r; r.object_ = p; return r; }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() { Ref().swapWith(*this); }
    bool operator==(const Ref& o) const { return object_ == o.object_; }
    bool operator==(const T* o) const { return object_ == o; }

private:
    void swapWith(Ref& o) { std::swap(object_, o.object_); }
    T* object_ = nullptr;
};

// Creates an object owned by the returned handle (not autoreleased).
template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
    return Ref<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace gf

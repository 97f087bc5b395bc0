// Owning handles for Cairo objects: each frees its object when it goes, on every way out.
#pragma once

#include <cairo.h>

#include <utility>

namespace assetgen {

// Holds one reference to a Cairo object and drops it when destroyed. Converts to the raw
// pointer, so it is passed to Cairo's functions as it is.
template <class T, void (*Destroy)(T*)>
class CairoHandle {
public:
    CairoHandle() = default;
    explicit CairoHandle(T* object) : object_(object) {}
    ~CairoHandle() {
        if (object_) Destroy(object_);
    }
    CairoHandle(CairoHandle&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    CairoHandle& operator=(CairoHandle&& other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    CairoHandle(const CairoHandle&) = delete;
    CairoHandle& operator=(const CairoHandle&) = delete;

    operator T*() const { return object_; }
    T* get() const { return object_; }

private:
    T* object_ = nullptr;
};

using CairoContext = CairoHandle<cairo_t, cairo_destroy>;
using CairoSurface = CairoHandle<cairo_surface_t, cairo_surface_destroy>;
using CairoPattern = CairoHandle<cairo_pattern_t, cairo_pattern_destroy>;

}  // namespace assetgen

// Reference counting and the per-frame autorelease pool.
#include "engine/core/Object.h"

#include <atomic>
#include <cassert>

namespace gf {

namespace {
std::vector<Object*>& pool() {
    static std::vector<Object*> objects;
    return objects;
}
}  // namespace

Object::~Object() = default;

std::uint64_t Object::nextSerial() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

void Object::release() {
    assert(refCount_ > 0);
    if (--refCount_ == 0) delete this;
}

Object* Object::autorelease() {
    AutoreleasePool::add(this);
    return this;
}

void AutoreleasePool::add(Object* object) { pool().push_back(object); }

void AutoreleasePool::drain() {
    // Releasing can destroy objects whose destructors autorelease more; keep draining until empty.
    while (!pool().empty()) {
        std::vector<Object*> batch;
        batch.swap(pool());
        for (Object* o : batch) o->release();
    }
}

std::size_t AutoreleasePool::size() { return pool().size(); }

}  // namespace gf

// The replaced global allocation functions behind failing_alloc.h. Memory
// comes from malloc and goes back to free, so every form of delete matches
// every form of new defined here; the aligned forms are left to the runtime.
#include "failing_alloc.h"

#include <cstdlib>
#include <new>

namespace {

long countdown = 0;  // 0: not armed
bool hit = false;

void* allocate(std::size_t n) {
    if (countdown > 0 && --countdown == 0) {
        hit = true;
        throw std::bad_alloc();
    }
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void* allocate_nothrow(std::size_t n) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

namespace failing_alloc {

void arm(long n) {
    hit = false;
    countdown = n;
}

void disarm() { countdown = 0; }

bool fired() { return hit; }

}  // namespace failing_alloc

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate_nothrow(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate_nothrow(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// Replaces the global operator new and delete of the test program. They are
// the one place that must call the C allocator: that is what they wrap.
#include "out_of_memory/failing_allocator.h"

#include <cstdlib>
#include <new>

namespace {

// Plain globals: the allocator runs before and after everything else.
bool counting = false;
std::uint64_t counted = 0;
std::uint64_t failing = 0;
bool failed = false;

// Whether this allocation is the one to fail.
bool fails_now() {
  if (!counting) return false;
  ++counted;
  if (counted != failing) return false;
  failed = true;
  return true;
}

void* allocate(std::size_t size) {
  if (fails_now()) return nullptr;
  return std::malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  if (fails_now()) return nullptr;
  const auto align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

}  // namespace

namespace basic_test {

void fail_allocation(std::uint64_t n) {
  counted = 0;
  failing = n;
  failed = false;
  counting = true;
}

void stop_failing() { counting = false; }

std::uint64_t allocations_counted() { return counted; }

bool allocation_failed() { return failed; }

}  // namespace basic_test

void* operator new(std::size_t size) {
  if (void* memory = allocate(size)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* memory = allocate_aligned(size, alignment)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }

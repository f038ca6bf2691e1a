#include "core/markdown/parse_arena.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define VANDREL_ARENA_MMAP 1
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANDREL_ARENA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VANDREL_ARENA_ASAN 1
#endif
#ifdef VANDREL_ARENA_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace vandrel::markdown {

namespace {

// cmark's structures hold pointers and ints at most: blocks are aligned for those.
constexpr std::size_t kAlign = alignof(void*);
// The first slab suits a short text; each next one is twice the size, up to the cap.
constexpr std::size_t kFirstSlab = std::size_t{64} << 10;
constexpr std::size_t kSlabCap = std::size_t{16} << 20;
constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max() / 4;

thread_local ParseArena* installed = nullptr;

// Under the address sanitizer, what has not been handed out stays poisoned and every
// block is followed by a poisoned gap, so that cmark reading or writing past a block
// is caught as it would be with malloc.
#ifdef VANDREL_ARENA_ASAN
constexpr std::size_t kRedZone = 16;
void poison(const void* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void unpoison(const void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
// Bytes of the block at `p` that are in use, of at most `n`.
std::size_t in_use(const char* p, std::size_t n) {
  const void* bad = __asan_region_is_poisoned(const_cast<char*>(p), n);
  return bad ? static_cast<std::size_t>(static_cast<const char*>(bad) - p) : n;
}
#else
constexpr std::size_t kRedZone = 0;
void poison(const void*, std::size_t) {}
void unpoison(const void*, std::size_t) {}
std::size_t in_use(const char*, std::size_t n) { return n; }
#endif

std::size_t rounded(std::size_t size) {
  return (std::max<std::size_t>(size, 1) + kAlign - 1) & ~(kAlign - 1);
}

ParseArena& current() {
  // A parser made with the arena's functions used outside any arena: a fault in the
  // caller, and freeing its memory with another allocator would corrupt the heap.
  if (!installed) std::abort();
  return *installed;
}

// Out of memory, or a size no allocation can have: cmark's own allocator stops the
// program here too, and its callers do not check for a null answer.
[[noreturn]] void out_of_memory() { std::abort(); }

void* arena_calloc(std::size_t count, std::size_t size) {
  if (size != 0 && count > kLargest / size) out_of_memory();
  return current().allocate(count * size);
}
void* arena_realloc(void* block, std::size_t size) { return current().reallocate(block, size); }
void arena_free(void*) {}

cmark_mem arena_mem = {arena_calloc, arena_realloc, arena_free};

}  // namespace

struct ParseArena::Slab {
  Slab* previous;
  std::size_t size;    // bytes after the header
  std::size_t mapped;  // bytes mapped for the slab, header included

  static constexpr std::size_t kHeader =
      (sizeof(Slab*) + 2 * sizeof(std::size_t) + kAlign - 1) & ~(kAlign - 1);
  char* begin() { return reinterpret_cast<char*>(this) + kHeader; }
  char* end() { return begin() + size; }
};

ParseArena::ParseArena() : slab_size_(kFirstSlab), outer_(installed) { installed = this; }

ParseArena::~ParseArena() {
  installed = outer_;
  while (slabs_) {
    Slab* previous = slabs_->previous;
#ifdef VANDREL_ARENA_MMAP
    munmap(slabs_, slabs_->mapped);
#else
    std::free(slabs_);
#endif
    slabs_ = previous;
  }
}

cmark_mem* ParseArena::mem() { return &arena_mem; }

void ParseArena::add_slab(std::size_t at_least) {
  // A block larger than the usual slab (a long line, a long code block) gets a slab
  // with room to grow in place.
  std::size_t mapped = Slab::kHeader + std::max(slab_size_, 2 * at_least);
#ifdef VANDREL_ARENA_MMAP
  // Slabs come straight from the system, zeroed, in huge pages where they are large
  // enough: the parse then takes few page faults, and calloc needs no clearing.
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  const std::size_t unit = mapped >= kHuge ? kHuge : kPage;
  mapped = (mapped + unit - 1) & ~(unit - 1);
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) out_of_memory();
#ifdef MADV_HUGEPAGE
  if (unit == kHuge) madvise(raw, mapped, MADV_HUGEPAGE);
#endif
#else
  void* raw = std::malloc(mapped);
  if (!raw) out_of_memory();
#endif
  Slab* slab = static_cast<Slab*>(raw);
  slab->previous = slabs_;
  slab->size = mapped - Slab::kHeader;
  slab->mapped = mapped;
  poison(slab->begin(), slab->size);
  slabs_ = slab;
  next_ = slab->begin();
  end_ = slab->end();
  newest_ = nullptr;
  reserved_ += mapped;
  slab_size_ = std::min(slab_size_ * 2, kSlabCap);
}

// Blocks carry no header (most are small nodes, and a size for each would cost a tenth
// of the memory): the newest block's extent is known (it ends at next_), and an older
// block that has to move is copied up to the size asked for or the end of what its slab
// holds, whichever comes first. That may copy bytes past its old end, which realloc
// leaves undefined anyway.
void* ParseArena::take(std::size_t size) {
  if (size > kLargest) out_of_memory();
  const std::size_t need = rounded(size) + kRedZone;
  if (static_cast<std::size_t>(end_ - next_) < need) add_slab(need);
  char* block = next_;
  next_ += need;
  used_ += need;
  newest_ = block;
  unpoison(block, size);
  return block;
}

void* ParseArena::allocate(std::size_t size) {
  void* block = take(size);
#ifndef VANDREL_ARENA_MMAP
  std::memset(block, 0, size);
#endif
  return block;
}

void* ParseArena::reallocate(void* block, std::size_t size) {
  if (!block) return take(size);
  char* const old = static_cast<char*>(block);
  std::size_t readable = 0;  // bytes that may be copied from the old place
  if (old == newest_) {
    const std::size_t extent = static_cast<std::size_t>(next_ - old) - kRedZone;
    if (size <= extent) {
      unpoison(old, size);
      return block;
    }
    if (size <= kLargest && static_cast<std::size_t>(end_ - old) >= rounded(size) + kRedZone) {
      next_ = old + rounded(size) + kRedZone;
      used_ += rounded(size) - extent;
      unpoison(old, size);
      return block;
    }
    readable = in_use(old, extent);
  } else {
    Slab* slab = slabs_;
    while (slab && !(old >= slab->begin() && old < slab->end())) slab = slab->previous;
    // Not a block of this arena: freeing it here would corrupt the heap.
    if (!slab) std::abort();
    // In the current slab, nothing past next_ was ever written (and the copy goes there).
    readable = static_cast<std::size_t>((slab == slabs_ ? next_ : slab->end()) - old);
    readable = in_use(old, std::min(size, readable));
  }
  void* moved = take(size);
  std::memcpy(moved, old, std::min(size, readable));
  return moved;
}

}  // namespace vandrel::markdown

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
  std::size_t mapped;  // bytes taken from the system, header included
  bool zeroed;         // never written since it was mapped

  static constexpr std::size_t kHeader =
      (sizeof(Slab*) + 2 * sizeof(std::size_t) + sizeof(bool) + kAlign - 1) & ~(kAlign - 1);
  char* begin() { return reinterpret_cast<char*>(this) + kHeader; }
  char* end() { return begin() + size; }

  static Slab* make(std::size_t mapped) {
#ifdef VANDREL_ARENA_MMAP
    // Straight from the system, zeroed, in huge pages where large enough: the parse
    // takes few page faults, and calloc needs no clearing.
    constexpr std::size_t kPage = 4096;
    constexpr std::size_t kHuge = std::size_t{2} << 20;
    const std::size_t unit = mapped >= kHuge ? kHuge : kPage;
    mapped = (mapped + unit - 1) & ~(unit - 1);
    void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) out_of_memory();
#ifdef MADV_HUGEPAGE
    if (unit == kHuge) madvise(raw, mapped, MADV_HUGEPAGE);
#endif
    const bool zeroed = true;
#else
    void* raw = std::malloc(mapped);
    if (!raw) out_of_memory();
    const bool zeroed = false;
#endif
    Slab* slab = static_cast<Slab*>(raw);
    slab->previous = nullptr;
    slab->size = mapped - kHeader;
    slab->mapped = mapped;
    slab->zeroed = zeroed;
    return slab;
  }

  static void release(Slab* slab) {
    unpoison(slab->begin(), slab->size);
#ifdef VANDREL_ARENA_MMAP
    munmap(slab, slab->mapped);
#else
    std::free(slab);
#endif
  }
};

// Slabs kept by a thread for its next parse, up to kKeep bytes: a text edited and
// rendered again and again would otherwise have the system map, fault in and clear the
// same memory each time.
struct ParseArena::Kept {
  static constexpr std::size_t kKeep = std::size_t{64} << 20;
  Slab* first = nullptr;
  std::size_t bytes = 0;

  ~Kept() {
    while (first) {
      Slab* next = first->previous;
      Slab::release(first);
      first = next;
    }
  }

  // The smallest kept slab of at least `size` bytes, taken out of the list.
  Slab* take(std::size_t size) {
    Slab** best = nullptr;
    for (Slab** at = &first; *at; at = &(*at)->previous) {
      if ((*at)->size >= size && (!best || (*at)->size < (*best)->size)) best = at;
    }
    if (!best) return nullptr;
    Slab* slab = *best;
    *best = slab->previous;
    bytes -= slab->mapped;
    slab->previous = nullptr;
    return slab;
  }

  void give(Slab* slab) {
    if (bytes + slab->mapped > kKeep) return Slab::release(slab);
    slab->zeroed = false;
    slab->previous = first;
    first = slab;
    bytes += slab->mapped;
  }
};

namespace {
thread_local ParseArena::Kept kept;
}  // namespace

ParseArena::ParseArena() : slab_size_(kFirstSlab), outer_(installed) { installed = this; }

ParseArena::~ParseArena() {
  installed = outer_;
  // The oldest slabs first: they are the ones the next parse asks for first.
  Slab* oldest_first = nullptr;
  while (slabs_) {
    Slab* previous = slabs_->previous;
    slabs_->previous = oldest_first;
    oldest_first = slabs_;
    slabs_ = previous;
  }
  while (oldest_first) {
    Slab* next = oldest_first->previous;
    kept.give(oldest_first);
    oldest_first = next;
  }
}

cmark_mem* ParseArena::mem() { return &arena_mem; }

void ParseArena::add_slab(std::size_t at_least) {
  // A block larger than the usual slab (a long line, a long code block) gets a slab
  // with room to grow in place.
  const std::size_t size = std::max(slab_size_, 2 * at_least);
  Slab* slab = kept.take(size);
  if (!slab) {
    slab = Slab::make(Slab::kHeader + size);
    reserved_ += slab->mapped;
  }
  poison(slab->begin(), slab->size);
  slab->previous = slabs_;
  slabs_ = slab;
  next_ = slab->begin();
  end_ = slab->end();
  newest_ = nullptr;
  zeroed_ = slab->zeroed;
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
  // A fresh slab is zero past next_: nothing there was written since it was mapped.
  if (!zeroed_) std::memset(block, 0, size);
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

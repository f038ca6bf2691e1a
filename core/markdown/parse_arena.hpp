#pragma once
// Memory for one parse. cmark-gfm makes a small allocation for every node, every
// delimiter and every buffer, and frees each of them again one by one; for a large text
// that costs about as much as the parse itself. A ParseArena hands out memory from large
// blocks in order (a buffer that grows while it is the newest allocation grows in
// place), ignores single frees, and gives everything back at once when it goes.
//
// cmark's allocator functions take no context, so the arena is found through the
// thread: an arena is installed for the thread that constructs it until it is destroyed
// (arenas on one thread nest, last made first gone). A parser made with mem() must be
// created, used and dropped inside that time, on that thread, and its tree is never
// freed with cmark_node_free or cmark_parser_free: the arena's end releases both.
// A thread keeps up to 64 MiB of the slabs for its next parse, until it ends.
#include <cmark-gfm.h>

#include <cstddef>

namespace vandrel::markdown {

class ParseArena {
 public:
  ParseArena();
  ~ParseArena();
  ParseArena(const ParseArena&) = delete;
  ParseArena& operator=(const ParseArena&) = delete;

  // Allocator functions that use the arena installed for the calling thread.
  static cmark_mem* mem();

  // Zeroed memory of `size` bytes, aligned for pointers (cmark's structures hold
  // nothing that needs more).
  void* allocate(std::size_t size);
  // Like realloc, for a block of this arena (or null); the newest block grows in place
  // while its slab has room.
  void* reallocate(void* block, std::size_t size);

  // Bytes newly taken from the system for blocks (not counting slabs kept from an
  // earlier parse on the thread), and how many bytes were handed out.
  std::size_t reserved() const { return reserved_; }
  std::size_t used() const { return used_; }

  struct Kept;

 private:
  struct Slab;
  void* take(std::size_t size);  // not zeroed
  void add_slab(std::size_t at_least);

  Slab* slabs_ = nullptr;
  char* next_ = nullptr;    // first free byte of the current slab
  char* end_ = nullptr;     // end of the current slab
  char* newest_ = nullptr;  // the newest allocation, which may grow in place
  bool zeroed_ = false;     // the current slab is zero past next_
  std::size_t slab_size_;
  std::size_t reserved_ = 0;
  std::size_t used_ = 0;
  ParseArena* outer_;  // the arena this one hides on its thread, if any
};

}  // namespace vandrel::markdown

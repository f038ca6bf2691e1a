// The exported page's data element, found with gumbo (the HTML5 parsing algorithm, as a
// browser reads the page), walked without recursion since a page may nest deeply.
#include "core/exchange/import_page.hpp"

#include <gumbo.h>

#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/base/html_text.hpp"
#include "core/exchange/import_value.hpp"

namespace vandrel::exchange {

namespace {

bool has_data_id(const GumboElement& element) {
  const GumboAttribute* id = gumbo_get_attribute(&element.attributes, "id");
  return id != nullptr && std::string_view(id->value) == "vdl-data";
}

const GumboNode* find_data_element(const GumboNode* root) {
  std::vector<const GumboNode*> stack{root};
  while (!stack.empty()) {
    const GumboNode* node = stack.back();
    stack.pop_back();
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT &&
        node->type != GUMBO_NODE_TEMPLATE)
      continue;
    const GumboVector& children =
        node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
    if (node->type != GUMBO_NODE_DOCUMENT && has_data_id(node->v.element)) return node;
    // Document order: the first child is visited first.
    for (unsigned i = children.length; i-- > 0;)
      stack.push_back(static_cast<const GumboNode*>(children.data[i]));
  }
  return nullptr;
}

// The parser's memory, counted: every block it takes is linked into a list, so that a
// parse given up half way (a jump out of the allocator, through the parser's C frames
// that hold no resources of their own) can free every block it had.
struct alignas(std::max_align_t) Block {
  Block* prev;
  Block* next;
  std::size_t size;
};

struct Arena {
  std::size_t live = 0;
  std::size_t limit = 0;
  Block* head = nullptr;
  std::chrono::steady_clock::time_point deadline;
  unsigned calls = 0;
  std::jmp_buf give_up;

  ~Arena() {
    while (head) {
      Block* next = head->next;
      std::free(head);
      head = next;
    }
  }
};

void* arena_allocate(void* user, size_t size) {
  auto* arena = static_cast<Arena*>(user);
  // What the block really costs: its size, the link and the allocator's own header.
  const std::size_t cost = size + sizeof(Block) + 16;
  if (arena->live + cost > arena->limit ||
      (++arena->calls % 256 == 0 && std::chrono::steady_clock::now() > arena->deadline))
    std::longjmp(arena->give_up, 1);
  auto* block = static_cast<Block*>(std::malloc(sizeof(Block) + size));
  if (!block) std::longjmp(arena->give_up, 1);
  block->prev = nullptr;
  block->next = arena->head;
  block->size = cost;
  if (arena->head) arena->head->prev = block;
  arena->head = block;
  arena->live += cost;
  return block + 1;
}

void arena_free(void* user, void* ptr) {
  if (!ptr) return;
  auto* arena = static_cast<Arena*>(user);
  Block* block = static_cast<Block*>(ptr) - 1;
  if (block->prev)
    block->prev->next = block->next;
  else
    arena->head = block->next;
  if (block->next) block->next->prev = block->prev;
  arena->live -= block->size;
  std::free(block);
}

// The parse alone, with nothing in this frame that a jump back here would skip.
GumboOutput* parse_within(Arena& arena, const GumboOptions& options, std::string_view html) {
  if (setjmp(arena.give_up) != 0) return nullptr;
  return gumbo_parse_with_options(&options, html.data(), html.size());
}

}  // namespace

json::Value read_exported_page(std::string_view html, const PageLimits& limits) {
  Arena arena;
  arena.limit = limits.memory_bytes;
  arena.deadline = std::chrono::steady_clock::now() +
                   std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                       std::chrono::duration<double>(limits.seconds));
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 0;
  options.allocator = arena_allocate;
  options.deallocator = arena_free;
  options.userdata = &arena;
  GumboOutput* output = parse_within(arena, options, html);
  if (!output) throw ImportError(std::string(kPageTooHard));  // the arena frees the rest
  const GumboNode* element = find_data_element(output->document);
  std::string text;
  if (element) html::append_text_content(element, text);
  gumbo_destroy_output(&options, output);
  if (text.find_first_not_of(" \t\r\n\f") == std::string::npos)
    throw ImportError(std::string(kNoPageData));
  try {
    return json::parse(text);
  } catch (const json::ParseError& e) {
    throw ImportError(e.what());
  }
}

}  // namespace vandrel::exchange

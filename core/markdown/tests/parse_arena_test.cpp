#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/markdown/parse_arena.hpp"
#include "core/markdown/render.hpp"

namespace vandrel::markdown {
namespace {

struct Block {
  unsigned char* data;
  std::size_t size;
  unsigned char fill;
};

void exercise(cmark_mem* mem, unsigned seed);

bool holds(const Block& b) {
  for (std::size_t i = 0; i < b.size; ++i) {
    if (b.data[i] != b.fill) return false;
  }
  return true;
}

// The way cmark uses it: many small zeroed blocks, buffers that grow while others are
// made, some of them far past a slab. Every block must keep its bytes, and no block may
// overlap another. The second round runs on the slabs the first one left to the thread,
// written all over: calloc must still answer zeroes.
TEST(ParseArena, BlocksKeepTheirBytesThroughGrowthAndMoves) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ParseArena arena;
    exercise(ParseArena::mem(), 7 + round);
    if (round == 1) EXPECT_LT(arena.reserved(), arena.used()) << "slabs kept from round 0";
  }
}

void exercise(cmark_mem* mem, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Block> blocks;
  for (int step = 0; step < 20000; ++step) {
    const unsigned pick = random() % 10;
    if (pick < 6 || blocks.empty()) {
      // Mostly node-sized, now and then larger than the first slabs.
      const std::size_t size = random() % 50 == 0 ? 100000 + random() % 300000 : random() % 200;
      auto* data = static_cast<unsigned char*>(mem->calloc(1, size));
      ASSERT_NE(data, nullptr);
      for (std::size_t i = 0; i < size; ++i) ASSERT_EQ(data[i], 0) << "calloc " << size;
      const auto fill = static_cast<unsigned char>(1 + step % 250);
      std::memset(data, fill, size);
      blocks.push_back({data, size, fill});
    } else {
      // Grow (or shrink) a block: the newest one, which may stay in place, or any.
      Block& b = pick < 8 ? blocks.back() : blocks[random() % blocks.size()];
      const std::size_t size = pick == 9 ? b.size / 2 : b.size + b.size / 2 + random() % 4096;
      auto* data = static_cast<unsigned char*>(mem->realloc(b.data, size));
      ASSERT_NE(data, nullptr);
      for (std::size_t i = 0; i < std::min(size, b.size); ++i) ASSERT_EQ(data[i], b.fill);
      b = {data, size, static_cast<unsigned char>(1 + step % 250)};
      std::memset(data, b.fill, size);
    }
    if (random() % 7 == 0) {
      const std::size_t k = random() % blocks.size();
      mem->free(blocks[k].data);
      blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  for (const Block& b : blocks) ASSERT_TRUE(holds(b));
}

TEST(ParseArena, ReallocOfNullAllocatesAndZeroSizesStayDistinct) {
  ParseArena arena;
  cmark_mem* mem = ParseArena::mem();
  void* a = mem->realloc(nullptr, 10);
  void* b = mem->calloc(0, 8);
  void* c = mem->calloc(3, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
}

// A render inside a render on the same thread (a hook that renders) gets an arena of its
// own, and the outer parse's tree is still there afterwards.
TEST(ParseArena, RendersNestOnOneThread) {
  const std::string outer =
      "# One\n\n- [x] done\n\n| a | b |\n|---|--:|\n| 1 | 2 |\n\n# Two\n\ntext[^n]\n\n[^n]: "
      "note\n";
  Options options;
  options.foldable = true;
  options.source_offsets = true;
  const std::string plain = render_tree_json(outer, options);
  int inner_renders = 0;
  const std::string nested = render_tree_json(outer, options, [&](Node& block) {
    const Node inner = render("## inner *emphasis* ~~gone~~ www.example.org\n\n" + outer);
    inner_renders += inner.children.empty() ? 0 : 1;
  });
  EXPECT_EQ(nested, plain);
  EXPECT_GT(inner_renders, 1);
}

TEST(ParseArena, ThreadsRenderAtOnce) {
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "## Part " + std::to_string(i) + "\n\n* item **bold** [link](https://example.org/" +
            std::to_string(i) + ")\n\n| x |\n|---|\n| " + std::to_string(i) + " |\n\n";
  }
  const std::string expected = render_html(text);
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::string& result : results) {
    threads.emplace_back([&text, &result] {
      for (int i = 0; i < 5; ++i) result = render_html(text);
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace vandrel::markdown

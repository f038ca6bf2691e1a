// How long the link scans and project rewrites take on large inputs. Each scan is
// reported next to a reference pass over the same text (counting "[" bytes), so the
// ratio says how much the grammar costs beyond touching every byte.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "core/exchange/item_graph.hpp"
#include "core/json/value.hpp"
#include "core/library/links.hpp"
#include "core/library/pictures.hpp"
#include "core/library/project_files.hpp"

namespace {

using namespace vandrel;

// Each paragraph holds three "[" bytes: a link whose target cycles through 50 file names by i %
// 50, a picture whose angle-bracketed target contains a space and whose alt text ends in "|300",
// and a bracketed phrase with no "(" after it. So 1000 paragraphs give 3000 brackets, and 20 of
// them link exactly file7.pdf, the target BM_RetargetText renames.
std::string markdown(int paragraphs) {
  std::string md;
  for (int i = 0; i < paragraphs; ++i) {
    md += "Paragraph " + std::to_string(i) + " with [a link](C:/event/file" +
          std::to_string(i % 50) +
          ".pdf \"title\") and ![a picture|300](<images/0123456789abcdef-pic " + std::to_string(i) +
          ".png>) and a [plain bracket] here.\n\n";
  }
  return md;
}

// checklists × steps, each step linking a file and carrying one as a resource.
json::Value project(int checklists, int steps) {
  // The whole tree is built once, before any timed loop, so only the library call under test is
  // measured.
  json::ArrayBuilder lists;
  for (int c = 0; c < checklists; ++c) {
    json::ArrayBuilder tasks;
    for (int s = 0; s < steps; ++s) {
      // With 50 steps, checklist c links files 50c to 50c+49, wrapped modulo 200. So file3.pdf is
      // the file of step 3 in checklists 0, 4, 8 and so on.
      const std::string file = "C:/event/file" + std::to_string((c * steps + s) % 200) + ".pdf";
      tasks.add(json::Value::object(
          {{"id", "s" + std::to_string(s)},
           {"title", "Step " + std::to_string(s)},
           {"details", "Read [the plan](" + file + ") then ![x](images/diagram-" +
                           std::to_string(s % 7) + ".svg) [next](vdl:checklist/c" +
                           std::to_string((c + 1) % checklists) + ")"},
           {"resources",
            json::Value::array({json::Value::object(
                {{"id", "r"}, {"label", "Plan"}, {"kind", "file"}, {"target", file}})})}}));
    }
    // Each checklist has one section holding only "tasks": no id, name or collapsed flag.
    lists.add(json::Value::object({{"id", "c" + std::to_string(c)},
                                   {"name", "Checklist " + std::to_string(c)},
                                   {"description", ""},
                                   {"resources", json::Value::array({})},
                                   {"sections", json::Value::array({json::Value::object(
                                                    {{"tasks", std::move(tasks).build()}})})}}));
  }
  // The project holds only these three lists, with no id or name of its own.
  return json::Value::object({{"checklists", std::move(lists).build()},
                              {"docs", json::Value::array({})},
                              {"files", json::Value::array({})}});
}

// Baseline: one pass that touches every byte. Bytes processed are set from the same text size, so
// the throughputs of this run and BM_ScanLinks compare directly.
void BM_ReferenceCountBrackets(benchmark::State& state) {
  const std::string md = markdown(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(std::count(md.begin(), md.end(), '['));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(md.size()));
}
// The same two sizes as BM_ScanLinks, so each scan time has a baseline at the same size.
BENCHMARK(BM_ReferenceCountBrackets)->Arg(1000)->Arg(20000);

void BM_ScanLinks(benchmark::State& state) {
  const std::string md = markdown(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(library::scan_links(md));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(md.size()));
}
BENCHMARK(BM_ScanLinks)->Arg(1000)->Arg(20000);

// Text made to defeat a naive scanner: every "[" starts a construct that fails late.
void BM_ScanAdversarial(benchmark::State& state) {
  std::string md;
  // Each 13-byte repetition opens an angle-bracket target and a link target that are never closed.
  // At 100000 repetitions the text is 1.3 MB. If each failed attempt read on to the end of the
  // text, the work would grow with the square of the length, so the 100× step between the two
  // sizes shows how the scan scales.
  for (int i = 0; i < state.range(0); ++i) md += "[a](<b [c](d ";
  for (auto _ : state) benchmark::DoNotOptimize(library::scan_links(md));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(md.size()));
}
BENCHMARK(BM_ScanAdversarial)->Arg(1000)->Arg(100000);

void BM_RetargetText(benchmark::State& state) {
  const std::string md = markdown(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The new target contains a space, and 20 of every 1000 paragraphs link the old one.
    benchmark::DoNotOptimize(library::retarget(md, "C:/event/file7.pdf", "C:/event/new name.pdf"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(md.size()));
}
BENCHMARK(BM_RetargetText)->Arg(1000)->Arg(20000);

void BM_ProjectFiles(benchmark::State& state) {
  // Each step count is 50, so the two sizes give 500 and 10000 steps.
  const json::Value p = project(static_cast<int>(state.range(0)), 50);
  for (auto _ : state) benchmark::DoNotOptimize(library::project_files(p));
}
BENCHMARK(BM_ProjectFiles)->Arg(10)->Arg(200);

void BM_DrawingUses(benchmark::State& state) {
  const json::Value p = project(static_cast<int>(state.range(0)), 50);
  for (auto _ : state) benchmark::DoNotOptimize(library::drawing_uses(p));
}
BENCHMARK(BM_DrawingUses)->Arg(10)->Arg(200);

// file3.pdf is linked and held as a resource by step 3 of checklists 0, 4 and 8 when there are 10
// checklists, and by 50 steps across 200 checklists.
void BM_RemoveFileEverywhere(benchmark::State& state) {
  const json::Value p = project(static_cast<int>(state.range(0)), 50);
  for (auto _ : state)
    benchmark::DoNotOptimize(library::remove_file_everywhere(p, "C:/event/file3.pdf"));
}
BENCHMARK(BM_RemoveFileEverywhere)->Arg(10)->Arg(200);

// The graph is taken from checklist c0, the start of the ring of next links.
void BM_ItemGraph(benchmark::State& state) {
  const json::Value p = project(static_cast<int>(state.range(0)), 50);
  for (auto _ : state) {
    benchmark::DoNotOptimize(exchange::item_graph(p, library::ItemKey{"checklist", "c0"}));
  }
}
BENCHMARK(BM_ItemGraph)->Arg(10)->Arg(200);

}  // namespace

BENCHMARK_MAIN();

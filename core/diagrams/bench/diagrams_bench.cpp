// Writing a 10,000-element drawing as draw.io and reading it back; reading draw.io files
// of growing size (plain and nested cells) to show the reader stays linear, and PNG text
// chunks that each hit the inflate limit to show they share one budget. The strict XML pass
// alone (nothing listening, no cells made) is the reference: the gap to it is what the
// reader itself costs. Whole-process figures of the command-line tool against Python's
// xml.etree: cli_vs_etree.py beside this file.
//
// Peak memory is measured in a child process (its maximum resident size less that of a
// child that does nothing), reported as the counter peak_MiB. The child starts with all
// this process holds and re-uses the heap earlier runs freed, so the counter shows only
// growth beyond that: the whole-process peaks are cli_vs_etree.py's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "core/diagrams/drawio_writer.hpp"
#include "core/diagrams/import.hpp"
#include "core/diagrams/strict_xml.hpp"
#include "core/json/value.hpp"

namespace {

using vandrel::json::Value;

// A site plan's mix: labelled boxes in groups of four, ellipses, and arrows between them.
Value sample_elements(int count) {
  vandrel::json::ArrayBuilder out(count);
  for (int i = 0; out.size() < static_cast<std::size_t>(count); ++i) {
    const std::string id = std::to_string(i);
    const double x = (i % 100) * 150.0, y = (i / 100) * 120.0;
    const Value groups = Value::array({"g" + std::to_string(i / 4)});
    out.add(Value::object({{"id", "r" + id},
                           {"type", i % 3 ? "rectangle" : "ellipse"},
                           {"x", x},
                           {"y", y},
                           {"width", 100.25},
                           {"height", 60},
                           {"roughness", 1},
                           {"strokeColor", "#1e1e1e"},
                           {"backgroundColor", "#a5d8ff"},
                           {"strokeWidth", 2},
                           {"strokeStyle", "solid"},
                           {"opacity", 100},
                           {"angle", 0},
                           {"groupIds", groups}}));
    out.add(Value::object({{"id", "t" + id},
                           {"type", "text"},
                           {"containerId", "r" + id},
                           {"text", "Stand " + id},
                           {"originalText", "Stand " + id + "\nfood & drink"},
                           {"fontSize", 20},
                           {"fontFamily", 5},
                           {"strokeColor", "#1e1e1e"},
                           {"textAlign", "center"},
                           {"verticalAlign", "middle"},
                           {"groupIds", groups}}));
    if (i > 0) {
      out.add(Value::object(
          {{"id", "a" + id},
           {"type", "arrow"},
           {"x", x},
           {"y", y + 30},
           {"points",
            Value::array({Value::array({0, 0}), Value::array({-50, 10}), Value::array({-100, 0})})},
           {"roughness", 0},
           {"endArrowhead", "triangle"},
           {"startBinding", Value::object({{"elementId", "r" + id}})},
           {"endBinding", Value::object({{"elementId", "r" + std::to_string(i - 1)}})}}));
    }
  }
  return std::move(out).build();
}

// A draw.io model of `cells` vertices and edges, the way draw.io itself writes them.
std::string sample_drawio(int cells) {
  std::string xml =
      "<mxfile><diagram id=\"a\" name=\"Page-1\"><mxGraphModel><root><mxCell id=\"0\"/>"
      "<mxCell id=\"1\" parent=\"0\"/>";
  for (int i = 0; i < cells; ++i) {
    const std::string id = std::to_string(i);
    if (i % 3 == 2) {
      xml += "<mxCell id=\"e" + id +
             "\" value=\"to &lt;b&gt;next&lt;/b&gt;\" style=\"edgeStyle=orthogonalEdgeStyle;"
             "rounded=0;html=1;endArrow=block;\" edge=\"1\" parent=\"1\" source=\"v" +
             std::to_string(i - 2) + "\" target=\"v" + std::to_string(i - 1) +
             "\"><mxGeometry relative=\"1\" as=\"geometry\"/></mxCell>";
    } else {
      xml += "<mxCell id=\"v" + id + "\" value=\"Box " + id +
             "\" style=\"rounded=1;whiteSpace=wrap;html=1;"
             "fillColor=#dae8fc;strokeColor=#6c8ebf;\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"" +
             std::to_string(i % 300 * 10) + "\" y=\"" + std::to_string(i / 300 * 10) +
             "\" width=\"120\" height=\"60\" as=\"geometry\"/></mxCell>";
    }
  }
  return xml + "</root></mxGraphModel></diagram></mxfile>";
}

// The peak resident memory, in MiB, that `work` adds in a child process.
double peak_mib(const std::function<void()>& work) {
  auto child_peak = [](const std::function<void()>& f) {
    const pid_t pid = fork();
    if (pid == 0) {
      f();
      _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;  // KiB to MiB
  };
  return child_peak(work) - child_peak([] {});
}

void BM_WriteDrawing(benchmark::State& state) {
  const Value elements = sample_elements(static_cast<int>(state.range(0)));
  const Value files = Value::object({});
  for (auto _ : state)
    benchmark::DoNotOptimize(vandrel::diagrams::write_drawio(elements, files, "Plan"));
  state.counters["peak_MiB"] =
      peak_mib([&] { (void)vandrel::diagrams::write_drawio(elements, files, "Plan"); });
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteDrawing)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadWrittenDrawing(benchmark::State& state) {
  const std::string xml =
      vandrel::diagrams::write_drawio(sample_elements(static_cast<int>(state.range(0))),
                                      Value::object({}), "Plan")
          .xml;
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::diagrams::read_drawio(xml));
  state.counters["peak_MiB"] = peak_mib([&] { (void)vandrel::diagrams::read_drawio(xml); });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_ReadWrittenDrawing)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ReadDrawioCells(benchmark::State& state) {
  const std::string xml = sample_drawio(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::diagrams::read_drawio(xml));
  state.counters["peak_MiB"] = peak_mib([&] { (void)vandrel::diagrams::read_drawio(xml); });
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadDrawioCells)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Reference: the reader's strict XML pass over the same text with nobody listening.
void BM_ParseXmlOnly(benchmark::State& state) {
  const std::string xml = sample_drawio(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::diagrams::well_formed_xml(xml));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseXmlOnly)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Cells nested inside cells, each with its geometry as its first child: the cost must grow
// with the number of cells, not its square (20,000 cells once took 17 s, 80,000 took 204 s).
std::string nested_drawio(int cells) {
  std::string xml = "<mxGraphModel><root><mxCell id=\"0\"/><mxCell id=\"1\" parent=\"0\"/>";
  for (int i = 0; i < cells; ++i)
    xml += "<mxCell id=\"c" + std::to_string(i) +
           "\" vertex=\"1\" parent=\"1\"><mxGeometry x=\"1\" width=\"2\" height=\"2\" "
           "as=\"geometry\"/>";
  for (int i = 0; i < cells; ++i) xml += "</mxCell>";
  return xml + "</root></mxGraphModel>";
}

void BM_ReadNestedCells(benchmark::State& state) {
  const std::string xml = nested_drawio(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::diagrams::read_drawio(xml));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadNestedCells)
    ->Arg(20000)
    ->Arg(80000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A PNG of N compressed text chunks, each inflating to just past the limit: one budget for
// the whole file makes 40 chunks cost what 10 do (once 5.6 s and 24 s).
std::string zlib(const std::string& text) {
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size,
            reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()), 9);
  out.resize(size);
  return out;
}

std::string png_of_bombs(int chunks) {
  const std::string bomb = zlib(std::string(vandrel::diagrams::kMaxInflated + 1, 'b'));
  const std::string data = std::string("bomb\0\0", 6) + bomb;
  const auto n = static_cast<uint32_t>(data.size());
  const std::string chunk =
      std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)} + "zTXt" + data + "CRC!";
  std::string png("\x89PNG\r\n\x1a\n", 8);
  for (int i = 0; i < chunks; ++i) png += chunk;
  return png;
}

void BM_PngTextChunksAtTheLimit(benchmark::State& state) {
  const std::string png = png_of_bombs(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vandrel::diagrams::png_text_chunks(png));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(png.size()));
}
BENCHMARK(BM_PngTextChunksAtTheLimit)->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

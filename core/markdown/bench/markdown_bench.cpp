// Render throughput of our renderer (one tree walk, then the JSON tree and/or HTML)
// against cmark-gfm's own HTML renderer on the same ~1 MB and ~10 MB of Markdown.
// Prints the best and median time of each variant and its ratio to cmark-gfm's,
// measured in this run: wall-clock time, and the CPU time of the thread (which a busy,
// shared machine disturbs far less: time spent waiting for a core is not counted, while
// the kernel's work for the thread, such as page faults, is).
//
//   bench_markdown_bench [repetitions] [megabytes…]   (default: 9 runs, 1 and 10 MB)
#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/markdown/render.hpp"

namespace {

// A realistic event-setup text: sections of prose, lists, tasks, tables, code, pictures,
// links and footnotes, with some non-ASCII text, repeated with variations to ~1 MB.
std::string make_markdown(std::size_t target) {
  std::string s;
  int n = 0;
  while (s.size() < target) {
    ++n;
    const std::string k = std::to_string(n);
    s += "# Stage " + k + ": setting up the hall\n\n";
    s += "Before the doors open, check the **power strips** and the *extension cords* near stage " +
         k +
         ". Ask the caretaker (Frau Müller, ☎ 0123) for the key to the storage room; see [the "
         "floor plan](vdl:doc/"
         "plan-" +
         k + ") and www.example.org/venue/" + k + " for directions.[^n" + k + "]\n";
    s += "Keep the emergency exits clear — the fire officer checks them at 17:00 😀.\n\n";
    s += "## Equipment\n\n";
    s += "- [x] Mixer and two microphones\n- [ ] Spare batteries (AA × 12)\n- [ ] Gaffer tape, `50 "
         "mm`\n"
         "  - black for the stage\n  - white for the marks\n\n";
    s += "1. Unload the van at the back door.\n2. Carry the speakers in pairs.\n3. Test the sound "
         "with "
         "~~loud~~ *quiet* music.\n\n";
    s += "![Stage layout|480](images/stage-" + k + ".png \"Layout\")\n\n";
    s += "| Item | Count | Where |\n|:-----|------:|:-----:|\n| Chairs | 120 | hall |\n| Tables | "
         "14 | "
         "foyer |\n| Lights | 8 | stage \\| rig |\n\n";
    s += "> Tip: label every cable at *both* ends.\n> It saves an hour when packing up.\n\n";
    s += "```bash\n./check-levels --channel " + k + " --db -12\n```\n\n";
    s += "### Contacts\n\nMail <crew@example.org> or call the lead. Escaped \\*stars\\* and &amp; "
         "entities stay text, and so does <b>written HTML</b>.\n\n---\n\n";
    s += "[^n" + k + "]: The key is on the blue ring.\n\n";
  }
  return s;
}

struct Times {
  double wall;
  double cpu;
};

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

Times seconds(const std::function<void()>& f) {
  const double c0 = thread_cpu_seconds();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  const auto t1 = std::chrono::steady_clock::now();
  const double c1 = thread_cpu_seconds();
  return {std::chrono::duration<double>(t1 - t0).count(), c1 - c0};
}

std::size_t sink = 0;

void run(const std::string& text, int repetitions);

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  std::vector<int> sizes;
  for (int i = 2; i < argc; ++i) sizes.push_back(std::max(1, std::atoi(argv[i])));
  if (sizes.empty()) sizes = {1, 10};
  cmark_gfm_core_extensions_ensure_registered();
  for (int mb : sizes) {
    run(make_markdown(std::size_t(mb) << 20),
        mb >= 10 ? std::max(1, repetitions / 3) : repetitions);
    std::printf("\n");
  }
  return sink == 0 ? 1 : 0;
}

namespace {

void run(const std::string& text, int repetitions) {
  const auto cmark_parse = [&] {
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES | CMARK_OPT_SOURCEPOS);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
      cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* doc = cmark_parser_finish(parser);
    sink += cmark_node_get_end_line(doc);
    cmark_node_free(doc);
    cmark_parser_free(parser);
  };
  const auto cmark_html = [&] {
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_FOOTNOTES);
    for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
      cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    }
    cmark_parser_feed(parser, text.data(), text.size());
    cmark_node* doc = cmark_parser_finish(parser);
    char* html =
        cmark_render_html(doc, CMARK_OPT_FOOTNOTES, cmark_parser_get_syntax_extensions(parser));
    sink += std::char_traits<char>::length(html);
    free(html);
    cmark_node_free(doc);
    cmark_parser_free(parser);
  };
  vandrel::markdown::Options doc_options;
  doc_options.foldable = true;
  doc_options.source_offsets = true;
  const vandrel::markdown::Options plain_options;

  struct Variant {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Variant> variants = {
      {"cmark-gfm parse + cmark_render_html", cmark_html},
      {"cmark-gfm parse only (the floor for any walk)", cmark_parse},
      {"ours: tree walk only (offsets, folds)",
       [&] { sink += vandrel::markdown::render(text, doc_options).children.size(); }},
      {"ours: JSON tree (offsets, folds)",
       [&] { sink += vandrel::markdown::render_tree_json(text, doc_options).size(); }},
      {"ours: HTML (no offsets)",
       [&] { sink += vandrel::markdown::render_html(text, plain_options).size(); }},
      {"ours: one walk, both outputs (offsets, folds)",
       [&] {
         const auto tree = vandrel::markdown::render(text, doc_options);
         sink += vandrel::markdown::to_json(tree).size() + vandrel::markdown::to_html(tree).size();
       }},
  };

  // The machine is shared: run the variants in turns, so that a busy moment hits them
  // alike, and report the best and the median run of each.
  std::vector<std::vector<double>> wall(variants.size()), cpu(variants.size());
  for (const Variant& v : variants) v.run();  // warm up
  for (int r = 0; r < repetitions; ++r) {
    for (std::size_t i = 0; i < variants.size(); ++i) {
      const Times t = seconds(variants[i].run);
      wall[i].push_back(t.wall);
      cpu[i].push_back(t.cpu);
    }
  }
  for (auto& t : wall) std::sort(t.begin(), t.end());
  for (auto& t : cpu) std::sort(t.begin(), t.end());
  const double mb = text.size() / 1048576.0;
  std::printf("input: %.2f MB of Markdown, %d runs of each variant, in turns\n\n", mb, repetitions);
  std::printf("%-48s %9s %9s %8s %7s | %9s %9s %7s\n", "variant", "best ms", "median", "MB/s",
              "ratio", "cpu best", "median", "ratio");
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const auto& w = wall[i];
    const auto& c = cpu[i];
    std::printf("%-48s %9.2f %9.2f %8.1f %6.2fx | %9.2f %9.2f %6.2fx\n", variants[i].name,
                w.front() * 1000, w[w.size() / 2] * 1000, mb / w.front(),
                w.front() / wall[0].front(), c.front() * 1000, c[c.size() / 2] * 1000,
                c.front() / cpu[0].front());
  }
  std::printf(
      "\n(ratio: best time against cmark-gfm's own HTML renderer's best, wall clock and thread "
      "CPU time; lower is faster)\n");
}

}  // namespace

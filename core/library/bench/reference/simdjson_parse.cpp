// The reference for the store's load benchmark (store_load_vs_simdjson.py): reads a
// JSON file and parses it into simdjson's DOM, nothing more, so a whole process of this
// is what "just parsing the file" costs on this machine. Built only where simdjson is
// installed; the program itself never uses simdjson.
#include <simdjson.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_simdjson_parse FILE.json\n");
    return 2;
  }
  simdjson::padded_string text;
  if (simdjson::padded_string::load(argv[1]).get(text)) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  simdjson::dom::parser parser;
  simdjson::dom::element doc;
  if (auto error = parser.parse(text).get(doc)) {
    std::fprintf(stderr, "%s\n", simdjson::error_message(error));
    return 1;
  }
  // Something of the document is used, so the parse cannot be left out.
  return doc.type() == simdjson::dom::element_type::OBJECT ? 0 : 1;
}

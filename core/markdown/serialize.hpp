#pragma once
// Writes a fragment's top-level blocks one by one as they are converted, so that the
// whole element tree never has to exist at once. The text is the same, byte for byte,
// as to_json / to_html of the fragment that holds those blocks.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/markdown/render.hpp"

namespace vandrel::markdown {

class FragmentWriter {
 public:
  enum class Form { kJson, kHtml };
  FragmentWriter(Form form, std::string_view extra_class, std::size_t reserve);

  // A top-level block; inside the open fold, if there is one.
  void block(const Node& n);
  // Closes the open fold and opens a new one: details > summary > heading.
  void open_fold(int level, const Node& heading);
  std::string finish();

 private:
  void close_fold();

  Form form_;
  std::string out_;
  bool first_ = true;
  int fold_ = 0;  // level of the open fold, 0 when none
};

}  // namespace vandrel::markdown

#include "core/base/html_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vandrel::html {
namespace {

std::string text_of_page(std::string_view page) {
  GumboOptions options = kGumboDefaultOptions;
  GumboOutput* output = gumbo_parse_with_options(&options, page.data(), page.size());
  std::string text = "[";
  append_text_content(output->document, text);
  gumbo_destroy_output(&options, output);
  return text;
}

// Texts come in document order however deep they sit, appended to what is there; white
// space, script text, template contents and CDATA count, comments and attributes do not.
TEST(HtmlText, TextContentInDocumentOrder) {
  const struct {
    std::string_view page, text;
  } cases[] = {
      {"", "["},
      {"<p>a<b>b<i>c</i>d</b>e</p><p>f</p>", "[abcdef"},
      {"<div> x <!-- no --> <span title=\"no\">y</span>\n</div>", "[ x  y\n"},
      {"<script>var s = '<p>';</script>z", "[var s = '<p>';z"},
      {"<template><p>t</p></template>u", "[tu"},
      {"<svg><![CDATA[c<d]]></svg>", "[c<d"},
      {"a &amp; b&lt;", "[a & b<"},
  };
  for (const auto& c : cases) EXPECT_EQ(text_of_page(c.page), c.text) << c.page;
}

}  // namespace
}  // namespace vandrel::html

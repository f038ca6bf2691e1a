#include "core/base/html_escape.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vandrel::html {
namespace {

using namespace std::string_literals;

TEST(HtmlEscape, QuotesAreEscapedOnlyAsTheContextNeeds) {
  struct Case {
    std::string text;
    Quotes quotes;
    std::string expected;
  };
  const std::string mixed = "a<b>&\"c\"'d'";
  const Case cases[] = {
      {mixed, Quotes::kNone, "a&lt;b&gt;&amp;\"c\"'d'"},
      {mixed, Quotes::kDouble, "a&lt;b&gt;&amp;&quot;c&quot;'d'"},
      {mixed, Quotes::kBoth, "a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;"},
      // Already escaped text is escaped again: the escaper never guesses.
      {"&amp;", Quotes::kNone, "&amp;amp;"},
      // Runs at both ends and bytes that are not ASCII pass through untouched.
      {"<\xC3\xA9\0>"s, Quotes::kBoth, "&lt;\xC3\xA9\0&gt;"s},
      {"", Quotes::kBoth, ""},
      {"plain", Quotes::kBoth, "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(escaped(c.text, c.quotes), c.expected) << c.text;
}

TEST(HtmlEscape, AppendsAfterWhatIsThere) {
  std::string out = "<p>";
  append_escaped(out, "x & y", Quotes::kNone);
  EXPECT_EQ(out, "<p>x &amp; y");

  std::string tag = "<a";
  append_attribute(tag, "title", "\"it's\"");
  append_attribute(tag, "class", "it's", Quotes::kDouble);
  EXPECT_EQ(tag, "<a title=\"&quot;it&#39;s&quot;\" class=\"it's\"");
}

}  // namespace
}  // namespace vandrel::html

/*
 * Table-driven tests check two rules. The first is how apply_address_policy keeps or clears an
 * address, given its scheme and whether it serves as a link or a picture. The second is how
 * library::parse_alt splits picture alt text into words and an optional trailing width. Each case
 * struct goes through gtest value parameterisation, and a PrintTo overload names a failing case by
 * its input.
 */
#include <gtest/gtest.h>

#include "core/library/pictures.hpp"
#include "core/markdown/address.hpp"

namespace vandrel::markdown {
namespace {

// One policy case. An empty expected string means the policy must clear the address.
struct PolicyCase {
  const char* address;
  AddressUse use;
  const char* expected;
};

// gtest finds this overload by argument-dependent lookup, so a failing case is reported by its
// address and not as raw struct bytes.
void PrintTo(const PolicyCase& c, std::ostream* os) { *os << c.address; }

class AddressPolicy : public testing::TestWithParam<PolicyCase> {};

TEST_P(AddressPolicy, KeepsOrClears) {
  const PolicyCase& c = GetParam();
  EXPECT_EQ(apply_address_policy(c.address, c.use), c.expected) << c.address;
}

// Short aliases keep each case of the table below on a single line.
constexpr auto L = AddressUse::kLink;
constexpr auto P = AddressUse::kPicture;

// Some cases fix finer points of the rule. "VDL:" is cleared while "vdl:" is kept. "C:plan.pdf" is
// cleared because no slash follows the drive letter. The same "data:text/html" address is kept as
// a picture but cleared as a link. " Text/HTML " with spaces and capitals is still recognised as a
// document type.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressPolicy,
    testing::Values(
        // Internal links stay, in their own letter case only.
        PolicyCase{"vdl:doc/1234", L, "vdl:doc/1234"}, PolicyCase{"VDL:doc/1234", L, ""},
        // Allowed schemes, any letter case.
        PolicyCase{"https://example.org/a?b#c", L, "https://example.org/a?b#c"},
        PolicyCase{"HTTP://EXAMPLE.ORG", L, "HTTP://EXAMPLE.ORG"},
        PolicyCase{"mailto:a@b.c", L, "mailto:a@b.c"}, PolicyCase{"irc://x", L, "irc://x"},
        PolicyCase{"ircs://x", L, "ircs://x"}, PolicyCase{"xmpp:a@b", L, "xmpp:a@b"},
        // Other schemes are cleared, including ones hidden behind odd characters.
        PolicyCase{"file:///etc/passwd", L, ""}, PolicyCase{"javascript:alert(1)", L, ""},
        PolicyCase{"JaVaScRiPt:alert(1)", P, ""}, PolicyCase{"java\tscript:x", L, ""},
        PolicyCase{" javascript:x", L, ""}, PolicyCase{"ftp://host/file", L, ""},
        PolicyCase{"vbscript:msgbox", P, ""},
        // No scheme: no colon, or the first colon after "/", "?" or "#".
        PolicyCase{"images/a.png", P, "images/a.png"}, PolicyCase{"", L, ""},
        PolicyCase{"#section-2", L, "#section-2"}, PolicyCase{"a/b:c", L, "a/b:c"},
        PolicyCase{"?q=a:b", L, "?q=a:b"}, PolicyCase{"#x:y", L, "#x:y"},
        PolicyCase{"/home/me/notes.pdf", L, "/home/me/notes.pdf"},
        // Drive-letter paths, with either slash; a bare "C:" is a scheme.
        PolicyCase{"C:\\Users\\me\\plan.pdf", L, "C:\\Users\\me\\plan.pdf"},
        PolicyCase{"d:/pics/a.png", P, "d:/pics/a.png"}, PolicyCase{"C:plan.pdf", L, ""},
        // Data addresses: pictures take any; links lose document types.
        PolicyCase{"data:image/png;base64,AAAA", P, "data:image/png;base64,AAAA"},
        PolicyCase{"data:image/svg+xml,<svg/>", P, "data:image/svg+xml,<svg/>"},
        PolicyCase{"data:text/html,<b>x</b>", P, "data:text/html,<b>x</b>"},
        PolicyCase{"data:text/html,<b>x</b>", L, ""},
        PolicyCase{"data: Text/HTML ;base64,AA", L, ""},
        PolicyCase{"DATA:image/svg+xml;utf8,<svg/>", L, ""},
        PolicyCase{"data:application/xhtml+xml,x", L, ""},
        PolicyCase{"data:application/pdf;base64,JVBE", L, "data:application/pdf;base64,JVBE"},
        PolicyCase{"data:,plain", L, "data:,plain"}));

// One alt-text case: the expected words and the expected width.
struct AltCase {
  const char* alt;
  const char* text;
  int width;  // -1: none
};

void PrintTo(const AltCase& c, std::ostream* os) { *os << c.alt; }

class AltSplit : public testing::TestWithParam<AltCase> {};

TEST_P(AltSplit, SplitsTextAndWidth) {
  const AltCase& c = GetParam();
  // The renderer reads widths with the picture-reference rule of the library.
  const auto parsed = vandrel::library::parse_alt(c.alt);
  EXPECT_EQ(parsed.text, c.text) << c.alt;
  // value_or(-1) turns a missing width into -1, so one integer comparison covers both outcomes.
  EXPECT_EQ(parsed.width.value_or(-1), c.width) << c.alt;
}

// By these cases, only the text after the last "|" can be a width, and it is trimmed of spaces and
// tabs. Up to five digits are accepted, so "99999" passes but "123456" leaves the whole alt as
// text. A trailing "|" with nothing after it also stays text. Leading spaces of the words are kept
// ("  spaced"), while spaces before the bar are dropped ("Stage plan |").
INSTANTIATE_TEST_SUITE_P(
    Cases, AltSplit,
    testing::Values(AltCase{"Stage plan|480", "Stage plan", 480},
                    AltCase{"Stage plan |  480 ", "Stage plan", 480}, AltCase{"plan|0", "plan", 0},
                    AltCase{"plan|99999", "plan", 99999}, AltCase{"plan|123456", "plan|123456", -1},
                    AltCase{"plan|", "plan|", -1}, AltCase{"plan 480", "plan 480", -1},
                    AltCase{"|300", "", 300}, AltCase{"a|b|300", "a|b", 300},
                    AltCase{"a|30x", "a|30x", -1}, AltCase{"", "", -1},
                    AltCase{"  spaced\t|12", "  spaced", 12},
                    AltCase{"tabbed|\t64\t", "tabbed", 64}));

}  // namespace
}  // namespace vandrel::markdown

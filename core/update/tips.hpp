#pragma once
// Tips for the corner of the main window: the list with the views each suits, the
// shortcut placeholders their texts carry (which differ on Apple systems), and the
// choice of the next tip among the shuffled ones.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::update {

// What the main window shows: "checklist", "doc", "diagram" (a drawing is open in the
// main window) or "none" (nothing, or the active item is in another window).
inline constexpr std::string_view kViews[] = {"checklist", "doc", "diagram", "none"};

struct Tip {
  std::string_view id;
  std::vector<std::string_view> views;  // empty: every view
  std::string_view text;                // with {mod}, {alt}, … placeholders
};

// Every tip, in the order it is listed.
std::span<const Tip> all_tips();

// True when a user agent names an Apple system (Mac, iPhone or iPad).
bool is_apple_agent(std::string_view user_agent);

// The text with its placeholders filled in for Apple systems or for the others.
std::string fill_placeholders(std::string_view text, bool apple);

// True when the tip suits the view (a tip without views suits every one).
bool suits(const Tip& tip, std::string_view view);

// A uniform random permutation of the tip ids, drawn from `seed` (Fisher–Yates over a
// 64-bit generator).
std::vector<std::string> shuffled_tip_ids(std::uint64_t seed);

// The next tip for the view in the shuffled `order`: going round the view's tips once,
// starting just after `after` (from the start when it is none or not among them), the
// first that is neither `after` nor dismissed. None when there is no such tip; ids in
// `order` that name no tip are passed over.
std::optional<std::string> next_tip(std::span<const std::string> order, std::string_view view,
                                    std::optional<std::string_view> after,
                                    std::span<const std::string> dismissed);

// The dismissed set a stored text holds: a JSON array of strings, anything else empty.
std::vector<std::string> read_dismissed(std::string_view text);

}  // namespace vandrel::update

// The version info line, the feedback body and the refused answer's error.
#include "core/update/feedback.hpp"

#include <array>

#include "core/json/value.hpp"

namespace vandrel::update {

namespace {

// Maps the lower-case platform names to display names. Both "macos" and "darwin" give "macOS", and
// any other text, including the empty one, comes back unchanged, so "freebsd" stays "freebsd".
std::string system_name(std::string_view platform) {
  if (platform == "macos" || platform == "darwin") return "macOS";
  if (platform == "windows") return "Windows";
  if (platform == "linux") return "Linux";
  return std::string(platform);
}

// The label depends on whether the host is a Mac, so "x86_64" reads "Intel" there and "64-bit"
// elsewhere. An unknown or empty arch is returned as it is.
std::string processor_name(std::string_view arch, bool mac) {
  if (mac && arch == "aarch64") return "Apple Silicon";
  if (mac && arch == "x86_64") return "Intel";
  if (!mac && arch == "x86_64") return "64-bit";
  if (!mac && arch == "aarch64") return "ARM";
  return std::string(arch);
}

// The white space JavaScript's trim() removes, as UTF-8.
constexpr std::array<std::string_view, 25> kSpaces = {
    " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u00A0", "\u1680", "\u2000",
    "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009",
    "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF"};

}  // namespace

std::string trim(std::string_view text) {
  bool cut = true;
  while (cut && !text.empty()) {
    cut = false;
    for (std::string_view s : kSpaces) {
      if (text.starts_with(s)) {
        text.remove_prefix(s.size());
        cut = true;
      }
      if (text.ends_with(s)) {
        text.remove_suffix(s.size());
        cut = true;
      }
    }
  }
  return std::string(text);
}

std::string version_info_text(std::string_view app_version, const std::optional<SystemInfo>& os) {
  std::string text = "Vandrel " + std::string(app_version);
  if (!os) return text;
  const bool mac = os->platform == "macos" || os->platform == "darwin";
  std::string system = system_name(os->platform);
  // The space goes in only when a name is present. An empty platform with version "6.1" gives
  // "6.1" alone, and with both empty the system part is left out.
  if (!os->version.empty()) system += (system.empty() ? "" : " ") + os->version;
  if (!system.empty()) text += " · " + system;
  // An empty arch makes processor_name return an empty string, so no third part is added.
  if (const std::string cpu = processor_name(os->arch, mac); !cpu.empty()) text += " · " + cpu;
  return text;
}

std::string feedback_body(const Feedback& feedback, std::string_view app_version,
                          std::string_view version_info) {
  const std::string email = trim(feedback.email);
  // Both branches yield a json::Value, so every key is always written and a left-out field shows
  // as null rather than missing.
  auto text_or_null = [&](bool present, std::string_view s) {
    return present ? json::Value(s) : json::Value(nullptr);
  };
  return json::write(json::Value::object({
      {"message", trim(feedback.message)},
      {"email", text_or_null(!email.empty(), email)},
      {"version", text_or_null(feedback.include_system, app_version)},
      {"platform", text_or_null(feedback.include_system, version_info)},
  }));
}

// Only a parse failure is caught. Any answer without a non-empty string under "error", such as
// {"error":""}, {"error":42} or a top-level array, falls through to the status text.
std::string feedback_error(int status, std::string_view body) {
  try {
    const json::Value answer = json::parse(body);
    if (const json::Value* error = answer.find("error");
        error != nullptr && error->is_string() && !error->as_string().empty())
      return error->as_string();
  } catch (const json::ParseError&) {
  }
  return "The site answered " + std::to_string(status);
}

}  // namespace vandrel::update

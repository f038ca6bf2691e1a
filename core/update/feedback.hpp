#pragma once
// What the app tells the maker: the version info line ("Vandrel 0.16.2 · Linux 6.1 ·
// 64-bit"), the feedback request's JSON body, and the error a refused request shows.
#include <optional>
#include <string>
#include <string_view>

namespace vandrel::update {

struct SystemInfo {
  std::string platform;  // "linux", "macos", "windows", … (empty when unknown)
  std::string version;   // the system's version
  std::string arch;      // "x86_64", "aarch64", …
};

// "Vandrel {version}", then the system's name and version and the processor when the
// host can tell, joined by " · ".
std::string version_info_text(std::string_view app_version, const std::optional<SystemInfo>& os);

struct Feedback {
  std::string message;
  std::string email;
  bool include_system = true;
};

// The JSON body: message and email trimmed (email null when empty), version and platform
// (the version info text) null when the system is not to be included.
std::string feedback_body(const Feedback& feedback, std::string_view app_version,
                          std::string_view version_info);

// The error shown for an answer that is not a success: the answer's JSON "error" text
// when it has one, else "The site answered {status}".
std::string feedback_error(int status, std::string_view body);

inline constexpr std::string_view kUnreachable =
    "Couldn't reach the site. Check the connection and try again.";

// Leading and trailing white space (ASCII and the Unicode spaces a browser's trim removes)
// cut off.
std::string trim(std::string_view text);

}  // namespace vandrel::update

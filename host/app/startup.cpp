// What the program checks and sets before Qt starts: whether a display is there for
// the chosen platform (Qt would abort without one), and the web engine's sandbox, GPU
// and zygote switches for the environment it runs in.
#include "host/app/startup.hpp"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vandrel::host {

namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string chosen_platform(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0) {
      return argv[i + 1];
    }
  }
  return env("QT_QPA_PLATFORM");
}

}  // namespace

std::optional<std::string> display_problem(int argc, char** argv) {
  std::string platform = chosen_platform(argc, argv);
  const std::string name = platform.substr(0, platform.find(':'));
  const bool x11 = !env("DISPLAY").empty();
  const bool wayland = !env("WAYLAND_DISPLAY").empty();
  if (name.empty() && !x11 && !wayland) {
    return "no graphical display is available (DISPLAY and WAYLAND_DISPLAY are not set); "
           "run it on a desktop, under xvfb-run, or with QT_QPA_PLATFORM=offscreen";
  }
  if (name == "xcb" && !x11) {
    return "the xcb platform was chosen but DISPLAY is not set";
  }
  if (name == "wayland" && !wayland) {
    return "the wayland platform was chosen but WAYLAND_DISPLAY is not set";
  }
  return std::nullopt;
}

void prepare_web_engine_environment(int argc, char** argv) {
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  std::string flags = env("QTWEBENGINE_CHROMIUM_FLAGS");
  auto add = [&](const char* flag) {
    if (flags.find(flag) == std::string::npos) {
      if (!flags.empty()) flags += ' ';
      flags += flag;
    }
  };
  // Pages never reach the network; keep Chromium's own background traffic off too.
  add("--disable-background-networking");
  add("--disable-component-update");
  const std::string platform = chosen_platform(argc, argv);
  if (platform.rfind("offscreen", 0) == 0 || platform.rfind("minimal", 0) == 0)
    add("--disable-gpu");
  // Zygote processes exist to start sandboxed renderers quickly; each holds ~50 MB of
  // resident memory. With the sandbox off none is needed, so renderers start directly;
  // with it on, the one for unsandboxed helpers is left out (they start directly too).
  if (!env("QTWEBENGINE_DISABLE_SANDBOX").empty() ||
      flags.find("--no-sandbox") != std::string::npos)
    add("--no-zygote");
  else
    add("--no-unsandboxed-zygote");
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
}

}  // namespace vandrel::host

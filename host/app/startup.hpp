#pragma once
#include <optional>
#include <string>

namespace vandrel::host {

class Host;

// Why the program cannot show a window here (no display for the chosen platform),
// or nothing when it can. Checked before Qt would abort on it.
std::optional<std::string> display_problem(int argc, char** argv);

// Sets what the web engine needs before it starts: its sandbox off when running as
// root (Chromium refuses to start otherwise), the GPU off without a display, and with
// the sandbox off no zygote processes (with it on, no unsandboxed zygote).
void prepare_web_engine_environment(int argc, char** argv);

// The menu, the quit protocol, signals and the window-event handling.
void install_application(Host& host);
// Parts of it, for tests that build windows without the whole application:
void install_window_handling(Host& host);  // menu bar on each window, close and destroy rules

class AppWindow;
void build_menu_bar(Host& host, AppWindow* window);

}  // namespace vandrel::host

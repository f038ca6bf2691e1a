#pragma once
// The native parts of the program (menu bar, message and file dialogs, About) drawn in
// the interface's own look rather than the platform's light default.
#include <QPalette>

class QApplication;

namespace vandrel::host {

enum class Theme { Dark, Light };

// The interface has one dark look; the system's own light or dark choice cannot be
// read with this Qt, so the native parts follow the interface.
Theme application_theme();

// The widgets' palette for a theme, from the interface's palette colours.
QPalette theme_palette(Theme theme);

// Fusion style (which honours palettes on every platform) with that palette.
void apply_theme(QApplication& app, Theme theme);

}  // namespace vandrel::host

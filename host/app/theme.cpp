// The native widgets' palette, copied from the interface's palette colours, and the
// Fusion style that shows it the same on every platform.
#include "host/app/theme.hpp"

#include <QApplication>
#include <QColor>
#include <QStyleFactory>

namespace vandrel::host {

// Always returns Dark with no branch, so theme_palette's light colours are used only when a caller
// passes Theme::Light itself.
Theme application_theme() { return Theme::Dark; }

QPalette theme_palette(Theme theme) {
  // The colours of assets/css/palette.css: case, panel, panel-2, rule-strong, paper,
  // muted, faint, amber.
  const bool dark = theme == Theme::Dark;
  // Each role takes its dark or light value from the one flag; the accent below is the same in
  // both themes.
  const QColor window = dark ? QColor(0x20, 0x1c, 0x16) : QColor(0xf2, 0xed, 0xe3);
  const QColor base = dark ? QColor(0x17, 0x14, 0x0f) : QColor(0xff, 0xfd, 0xf8);
  const QColor raised = dark ? QColor(0x26, 0x21, 0x19) : QColor(0xe6, 0xdf, 0xd2);
  const QColor line = dark ? QColor(0x4a, 0x43, 0x39) : QColor(0xb8, 0xad, 0x9c);
  const QColor text = dark ? QColor(0xf2, 0xed, 0xe3) : QColor(0x17, 0x14, 0x0f);
  const QColor muted = dark ? QColor(0x9a, 0x91, 0x86) : QColor(0x5c, 0x55, 0x4c);
  const QColor accent(0xf0, 0xa7, 0x3c);

  QPalette p;
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, raised);
  p.setColor(QPalette::ToolTipBase, raised);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, muted);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, raised);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, accent);
  // lighter(130) and darker(130) change brightness by 30 percent, so the bevel shades follow
  // raised and base instead of being set on their own.
  p.setColor(QPalette::Light, raised.lighter(130));
  p.setColor(QPalette::Midlight, raised.lighter(115));
  p.setColor(QPalette::Mid, line);
  p.setColor(QPalette::Dark, base.darker(130));
  p.setColor(QPalette::Shadow, QColor(0, 0, 0));
  p.setColor(QPalette::Highlight, accent);
  // HighlightedText is one dark colour in both themes because it is drawn on the accent, which
  // does not change with the theme.
  p.setColor(QPalette::HighlightedText, QColor(0x17, 0x14, 0x0f));
  p.setColor(QPalette::Link, accent);
  p.setColor(QPalette::LinkVisited, accent);
  // setColor without a group sets every colour group, so disabled widgets would otherwise show
  // full-strength text; only these three text roles are dimmed.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, muted);
  return p;
}

void apply_theme(QApplication& app, Theme theme) {
  // If Fusion cannot be created, the platform's style stays, but the palette is still applied.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) app.setStyle(fusion);
  app.setPalette(theme_palette(theme));
}

}  // namespace vandrel::host

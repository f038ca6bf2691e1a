#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include "host/app/theme.hpp"
#include "host/tests/host_fixture.hpp"

using namespace vandrel::host;

// The native parts (menu bar, dialogs, About) are drawn in the interface's look: dark
// backgrounds with light text for the dark theme, the other way round for light, and
// the text keeps the interface's contrast on its background.
TEST(Theme, NativePartsFollowTheTheme) {
  QApplication& app = test_application();
  struct Case {
    Theme theme;
    bool dark;
  } cases[] = {{Theme::Dark, true}, {Theme::Light, false}};
  for (const Case& c : cases) {
    const QPalette p = theme_palette(c.theme);
    for (auto [back, text] : {std::pair{QPalette::Window, QPalette::WindowText},
                              std::pair{QPalette::Base, QPalette::Text},
                              std::pair{QPalette::Button, QPalette::ButtonText}}) {
      EXPECT_EQ(p.color(back).lightness() < 128, c.dark);
      EXPECT_GT(std::abs(p.color(text).lightness() - p.color(back).lightness()), 150);
    }
  }
  EXPECT_EQ(application_theme(), Theme::Dark);
  const QPalette before = app.palette();
  apply_theme(app, Theme::Dark);
  QMessageBox box(QMessageBox::Information, "About", "Vandrel");
  EXPECT_LT(box.palette().color(QPalette::Window).lightness(), 64);
  app.setPalette(before);
}

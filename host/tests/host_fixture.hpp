/*
 * Each test gets its own temporary folder and a Host configured to use it as its data folder.
 * test_application runs first, so the shared QApplication exists before any Qt object is made.
 * TearDown destroys the Host before the fixture removes the folder, and host() is valid only
 * between SetUp and TearDown.
 */
#pragma once
// A Host on a temporary data folder with every service registered, for tests that
// run on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <memory>

#include "host/app/config.hpp"
#include "host/app/host.hpp"
#include "host/services/services.hpp"
#include "host/web/profile.hpp"

namespace vandrel::host {

QApplication& test_application();

class HostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test_application();
    // A fatal check here stops SetUp, and the test body then does not run without a folder.
    ASSERT_TRUE(dir_.isValid());
    AppConfig config;
    config.productName = QStringLiteral("Vandrel");
    config.version = QStringLiteral("0.16.2");
    config.identifier = QStringLiteral("com.quillfen.vandrel");
    config.entry = QStringLiteral("index.html");
    config.dataDir = dir_.path();
    config.siteUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    host_ = std::make_unique<Host>(config);
    register_services(*host_);
  }
  void TearDown() override { host_.reset(); }
  Host& host() { return *host_; }
  QString dataDir() const { return dir_.path(); }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<Host> host_;
};

}  // namespace vandrel::host

/*
 * Builds one process-wide QApplication on first call, after registering schemes, and returns that
 * same instance on every call.
 */
#include "host/tests/host_fixture.hpp"

namespace vandrel::host {

QApplication& test_application() {
  // Static, because QApplication keeps using argc and argv for its whole lifetime.
  static int argc = 1;
  static char name[] = "host_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    register_schemes();
    return new QApplication(argc, argv);
  }();
  return *app;
}

}  // namespace vandrel::host

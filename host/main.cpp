// The program's start: check the display, prepare the web engine, build the
// configuration on a thread with a large stack, then the host, its services and the
// main window. After the event loop, the quit protocol's last steps run and the host
// (with every worker thread) is destroyed before the program ends or starts again.
#include <pthread.h>
#include <unistd.h>

#include <QApplication>
#include <QIcon>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>

#include "host/app/config.hpp"
#include "host/app/host.hpp"
#include "host/app/startup.hpp"
#include "host/app/theme.hpp"
#include "host/services/services.hpp"
#include "host/services/update_service.hpp"
#include "host/web/profile.hpp"

namespace {

struct Context {
  std::optional<vandrel::host::AppConfig> config;
  std::string error;
};

void* build_context(void* arg) {
  auto* context = static_cast<Context*>(arg);
  try {
    if (!vandrel::host::register_interface_resources()) {
      throw std::runtime_error("the packaged interface is missing");
    }
    context->config = vandrel::host::build_config();
  } catch (const std::exception& e) {
    context->error = e.what();
  }
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vandrel::host;

  if (auto problem = display_problem(argc, argv)) {
    std::fprintf(stderr, "vandrel: %s\n", problem->c_str());
    return 1;
  }
  prepare_web_engine_environment(argc, argv);
  register_schemes();

  // The context is built on a thread of its own with a large stack, and the main
  // thread waits for it.
  Context context;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u << 20);
  pthread_t thread;
  if (pthread_create(&thread, &attr, &build_context, &context) != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    return 1;
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  if (!context.config) {
    std::fprintf(stderr, "vandrel: the application context could not be created: %s\n",
                 context.error.c_str());
    return 101;
  }

  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(context.config->productName);
  QApplication::setApplicationVersion(context.config->version);
  QApplication::setOrganizationDomain(QStringLiteral("quillfen.com"));
  QApplication::setDesktopFileName(context.config->identifier);
  apply_theme(app, application_theme());

  std::optional<Host> host;
  try {
    host.emplace(*context.config);
    register_services(*host);
    install_application(*host);
    if (!host->windows().createMain())
      throw std::runtime_error("the main window could not be created");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vandrel: the application could not be built: %s\n", e.what());
    return 1;
  }
  const int code = app.exec();
  const bool restart = host->restartRequested();
  host->quit().runBeforeExit();
  host.reset();
  if (restart) {
    // Start again with the same arguments: the new copy when an update waits.
    exec_restart(argv);
    std::perror("vandrel: could not restart");
    return 1;
  }
  return code;
}

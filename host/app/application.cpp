#include "host/app/host.hpp"
#include "host/app/startup.hpp"

namespace vandrel::host {

void install_application(Host& host) {
  (void)host;
}

}  // namespace vandrel::host

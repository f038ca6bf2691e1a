#include "host/services/services.hpp"

namespace vandrel::host {

void register_services(Host& host) {
  register_app_service(host);
  register_events_service(host);
  register_windows_service(host);
}

}  // namespace vandrel::host

#include "host/services/services.hpp"

namespace vandrel::host {

void register_services(Host& host) {
  register_app_service(host);
  register_events_service(host);
  register_opener_service(host);
  register_dialogs_service(host);
  register_fs_service(host);
  register_paths_service(host);
  register_kv_store_service(host);
  register_http_service(host);
  register_os_service(host);
  register_process_service(host);
}

}  // namespace vandrel::host

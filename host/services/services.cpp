// The order the host starts its services in. Each service registers its operations
// in a file of its own; the live library is a service object that also starts
// loading the store as soon as it is registered.
#include "host/services/services.hpp"

#include "host/app/host.hpp"
#include "host/services/launch_service.hpp"
#include "host/services/library_service.hpp"
#include "host/services/update_service.hpp"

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
  register_update_service(host);
  register_process_service(host);
  register_launch_service(host);
  register_windows_service(host);
  register_library_service(host);
  register_search_service(host);
  register_runs_service(host);
  register_markdown_service(host);
  register_export_service(host);
  register_diagrams_service(host);
  register_files_service(host);
  register_diagram_io_service(host);
  register_names_service(host);
  register_import_service(host);
}

void register_library_service(Host& host) {
  auto* service = new LibraryService(host);
  service->registerOperations();
  service->start();
}

}  // namespace vandrel::host

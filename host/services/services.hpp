#pragma once

namespace vandrel::host {

class Host;

// Registers every host operation, in the order the host starts its services.
void register_services(Host& host);

// One function per service, each in its own file.
void register_app_service(Host& host);
void register_events_service(Host& host);
void register_windows_service(Host& host);

}  // namespace vandrel::host

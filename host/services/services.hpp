#pragma once

namespace vandrel::host {

class Host;

// Registers every host operation, in the order the host starts its services.
void register_services(Host& host);

// One function per service, each in its own file.
void register_app_service(Host& host);
void register_events_service(Host& host);
void register_opener_service(Host& host);
void register_dialogs_service(Host& host);
void register_fs_service(Host& host);
void register_paths_service(Host& host);
void register_kv_store_service(Host& host);
void register_http_service(Host& host);
void register_os_service(Host& host);
void register_process_service(Host& host);
void register_windows_service(Host& host);
// The live library: loads the store at once and saves it by its rules.
void register_library_service(Host& host);
void register_search_service(Host& host);
void register_runs_service(Host& host);
void register_markdown_service(Host& host);
// Exported web pages of the live library.
void register_export_service(Host& host);
// draw.io export and diagram import.
void register_diagram_io_service(Host& host);
void register_files_service(Host& host);
// Drawings: ids, their files, the shape library, file names and where they are shown.
void register_diagrams_service(Host& host);
// Names taken ignoring case, "keep both" names, and how long deleted things are kept.
void register_names_service(Host& host);
// Imports of project files, exported pages, Markdown files and pasted AI answers.
void register_import_service(Host& host);

}  // namespace vandrel::host

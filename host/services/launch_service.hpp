#pragma once
// What the program was started to open: a project file (.vdl) named on the command line,
// as the desktop's "open with" passes it.
#include <QString>
#include <QStringList>

namespace vandrel::host {

class Host;

// The first argument after the program's name that names an existing ".vdl" file, as an
// absolute path; empty when there is none.
QString project_file_argument(const QStringList& arguments);

// launch.takeImportRequest: the project file the program was started with, handed to
// the main window once (null afterwards and when there was none). The import code asks
// for it when it starts listening.
void register_launch_service(Host& host);

}  // namespace vandrel::host

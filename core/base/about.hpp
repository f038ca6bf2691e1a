#pragma once
#include <string>

namespace vandrel {

// "Vandrel 0.16.2": the line the command-line tool and the About box show.
std::string version_line();

}  // namespace vandrel

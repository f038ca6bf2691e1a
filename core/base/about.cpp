/*
 * Joins the product name and the version from app_info with one space.
 */
#include "core/base/about.hpp"

#include "vandrel/app_info.hpp"

namespace vandrel {

std::string version_line() {
  std::string line{app_info::product_name};
  line += ' ';
  line += app_info::version;
  return line;
}

}  // namespace vandrel

/*
 * Checks the version line and the application identifier against their expected values.
 */
#include "core/base/about.hpp"

#include <gtest/gtest.h>

#include "vandrel/app_info.hpp"

TEST(About, VersionLineNamesProductAndVersion) {
  EXPECT_EQ(vandrel::version_line(), "Vandrel 0.16.2");
  EXPECT_EQ(vandrel::app_info::identifier, "com.quillfen.vandrel");
}

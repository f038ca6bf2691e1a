/*
 * Checks how prepare_web_engine_environment rewrites QTWEBENGINE_CHROMIUM_FLAGS. Each case starts
 * from a cleared sandbox variable, given flags and an offscreen argv, then reads the flags back.
 * Zygotes are dropped whenever the sandbox is off by variable or by flag, and "--no-zygote" never
 * appears twice. The saved environment is put back at the end.
 */
#include "host/app/startup.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <string>

using vandrel::host::prepare_web_engine_environment;

namespace {

// The flags the web engine would start with, from a clean environment plus `given`.
std::string flags_with(const char* sandbox, const char* given) {
  // Cleared first so a previous case's sandbox setting cannot carry into this one; a null
  // `sandbox` then means the variable is absent.
  unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  if (sandbox) setenv("QTWEBENGINE_DISABLE_SANDBOX", sandbox, 1);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", given, 1);
  char name[] = "vandrel";
  char platform[] = "-platform";
  char offscreen[] = "offscreen";
  char* argv[] = {name, platform, offscreen, nullptr};
  prepare_web_engine_environment(3, argv);
  return std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

}  // namespace

TEST(Startup, ZygotesOnlyWhereTheSandboxNeedsThem) {
  // The caller's environment is saved and restored at the end, because every flags_with call
  // overwrites it.
  const std::string saved_flags =
      std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") ? std::getenv("QTWEBENGINE_CHROMIUM_FLAGS") : "";
  const char* saved_sandbox_env = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
  const std::string saved_sandbox = saved_sandbox_env ? saved_sandbox_env : "";

  EXPECT_NE(flags_with("1", "").find("--no-zygote"), std::string::npos);
  EXPECT_NE(flags_with(nullptr, "--no-sandbox").find("--no-zygote"), std::string::npos);
  // find equal to rfind means the flag occurs at most once, even when it was already given.
  const std::string twice = flags_with("1", "--no-zygote");
  EXPECT_EQ(twice.find("--no-zygote"), twice.rfind("--no-zygote"));
  // An ordinary user keeps the sandbox, and with it the zygotes.
  if (geteuid() != 0) {
    // Only checked when not root, where the sandbox can stay on; zygotes are kept but unsandboxed
    // ones are still turned off.
    const std::string sandboxed = flags_with(nullptr, "");
    EXPECT_EQ(sandboxed.find("--no-zygote"), std::string::npos);
    EXPECT_NE(sandboxed.find("--no-unsandboxed-zygote"), std::string::npos);
  }
  EXPECT_NE(flags_with("1", "").find("--disable-gpu"), std::string::npos);

  setenv("QTWEBENGINE_CHROMIUM_FLAGS", saved_flags.c_str(), 1);
  if (saved_sandbox_env)
    setenv("QTWEBENGINE_DISABLE_SANDBOX", saved_sandbox.c_str(), 1);
  else
    unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
}

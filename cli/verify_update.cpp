// vandrel-cli verify-update: whether a downloaded update carries a good minisign
// signature under the key built into this program, the check the updater makes before
// it unpacks anything.
#include <ostream>

#include "cli/command.hpp"
#include "core/update/signature.hpp"
#include "vandrel/app_info.hpp"

namespace vandrel::cli {
namespace {

constexpr std::string_view kUsageText =
    "Usage: vandrel-cli verify-update FILE SIGNATURE_FILE\n"
    "\n"
    "Exits 0 when SIGNATURE_FILE (a minisign signature file, or its base64 as an\n"
    "update feed carries it) is a good signature of FILE under the program's\n"
    "built-in update key; otherwise says why and exits 1.";

int run(std::span<const std::string> args, Io io) {
  if (args.size() != 2)
    return usage_error(io, "verify-update", kUsageText, "needs FILE and SIGNATURE_FILE");
  const auto key = update::read_public_key(app_info::update_public_key);
  if (!key) {
    io.err << "vandrel-cli verify-update: the built-in key is unreadable: " << key.error() << "\n";
    return kFailed;
  }
  const auto signature = update::read_signature(read_input(args[1], io.in));
  if (!signature) {
    io.err << "vandrel-cli verify-update: " << args[1] << ": " << signature.error() << "\n";
    return kFailed;
  }
  if (auto ok = update::verify_file(args[0], *signature, *key); !ok) {
    io.err << "vandrel-cli verify-update: " << args[0] << ": " << ok.error() << "\n";
    return kFailed;
  }
  io.out << "Good signature\n";
  return kOk;
}

VANDREL_CLI_COMMAND({"verify-update", "check an update's signature against the built-in key",
                     kUsageText, &run});

}  // namespace
}  // namespace vandrel::cli

// version-compare and verify-update as a release script would call them.
#include <sodium.h>

#include "cli/tests/cli_run.hpp"

using cli_test::run_cli;

TEST(VersionCompareCli, PrintsTheComparison) {
  struct Case {
    const char* args;
    const char* out;
  };
  // 0.16.10 is newer than 0.16.9 because the parts compare as numbers, not text. 1.0 equals 1.0.0
  // because a missing part counts as 0. The leading "v" is dropped. Giving only one version exits
  // 2.
  const Case cases[] = {
      {"0.16.10 0.16.9", "1\n"},
      {"1.0 1.0.0", "0\n"},
      {"v0.17 0.16.2", "1\n"},
      {"0.16.2 0.17", "-1\n"},
  };
  for (const Case& c : cases) {
    const auto r = run_cli(std::string("version-compare ") + c.args);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.output, c.out) << c.args;
  }
  EXPECT_EQ(run_cli("version-compare 1.0").status, 2);
}

class VerifyUpdateCli : public cli_test::FolderTest {};

TEST_F(VerifyUpdateCli, RefusesWhatTheBuiltInKeyDidNotSign) {
  ASSERT_GE(sodium_init(), 0);
  const std::string package = file("vandrel.tar.gz", "package bytes");
  // A well-formed minisign signature, made with a key of this test's own.
  std::uint8_t pk[32], sk[64], id[8] = {1, 2, 3, 4, 5, 6, 7, 8}, hash[64], sig[64], global[64];
  // The key pair is made fresh on each run, so the signature is well formed but can never match
  // the built-in key.
  crypto_sign_keypair(pk, sk);
  // In minisign's prehashed "ED" form, the package bytes are hashed to 64 bytes and that hash is
  // signed. The signature line is then "ED", the key id and the signature. The global signature
  // covers the signature bytes followed by the trusted comment text "t".
  crypto_generichash(hash, 64, reinterpret_cast<const std::uint8_t*>("package bytes"), 13, nullptr,
                     0);
  crypto_sign_detached(sig, nullptr, hash, 64, sk);
  std::string line = "ED";
  line.append(reinterpret_cast<const char*>(id), 8).append(reinterpret_cast<const char*>(sig), 64);
  std::string signed_part(reinterpret_cast<const char*>(sig), 64);
  signed_part += "t";
  crypto_sign_detached(global, nullptr, reinterpret_cast<const std::uint8_t*>(signed_part.data()),
                       signed_part.size(), sk);
  auto b64 = [](const void* data, std::size_t n) {
    // The encoded length counts a terminating nul, which pop_back then drops from the string.
    std::string out(sodium_base64_encoded_len(n, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), static_cast<const unsigned char*>(data), n,
                      sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
  };
  const std::string foreign =
      file("foreign.sig", "untrusted comment: x\n" + b64(line.data(), line.size()) +
                              "\ntrusted comment: t\n" + b64(global, 64));
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  // Each failure names its cause: a foreign key, text that is not base64, base64 too short for a
  // signature, an unreadable package, or a missing signature file named by its path. A lone
  // argument is a usage error, exit 2.
  const Case cases[] = {
      {package + " " + foreign, 1, "another key"},
      {package + " " + file("garbage.sig", "not a signature"), 1, "not base64"},
      {package + " " + file("half.sig", "untrusted comment: x\nRUQ=\n"), 1, "not a minisign"},
      {(dir_ / "missing.tar.gz").string() + " " + foreign, 1, "Could not read"},
      {package + " " + (dir_ / "missing.sig").string(), 1, "missing.sig"},
      {package, 2, "Usage"},
  };
  for (const Case& c : cases) {
    const auto r = run_cli("verify-update " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << "\n" << r.output;
  }
}

// The release tool's latest.json passes the program's own checks, with a key made here.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/files.h"
#include "support/temp_dir.h"
#include "desktop/updates/download.h"
#include "desktop/updates/manifest.h"

namespace quillimar::desktop::update {
namespace {

using quillimar::testing::read_file;
using quillimar::testing::write_file;

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Runs a shell command; its standard output, or nothing when it failed.
std::optional<std::string> run(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[512];
  while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  if (pclose(pipe) != 0) return std::nullopt;
  return out;
}

class SignTool : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(run("openssl ecparam -name prime256v1 -genkey -noout -out " + quoted(key_file)));
    const auto printed = run(tool + " --public-key " + quoted(key_file));
    ASSERT_TRUE(printed);
    public_key = printed->substr(0, printed->find('\n'));
    write_file(program, quillimar::testing::pseudo_random_content(70'000, 7));
  }

  std::optional<std::string> sign(const std::string& build) {
    if (!run(tool + " --out " + quoted(manifest_file) + " " + quoted(program) + " " + quoted(key_file) + " 1.1 " + build))
      return std::nullopt;
    return read_file(manifest_file);
  }

  const std::string tool = std::string(QUILLIMAR_SCRIPTS) + "/sign-update.sh";
  quillimar::testing::TempDir dir;
  const std::filesystem::path key_file = dir.path() / "release-key.pem";
  const std::filesystem::path program = dir.path() / "Quillimar.exe";
  const std::filesystem::path manifest_file = dir.path() / "latest.json";
  std::string public_key;
};

TEST_F(SignTool, WritesAManifestTheProgramAccepts) {
  EXPECT_EQ(public_key.size(), 130u);
  const auto body = sign("6");
  ASSERT_TRUE(body);
  const UpdateNews news = check_manifest(*body);
  ASSERT_TRUE(std::holds_alternative<CheckFinished>(news)) << std::get<CheckFailed>(news).text;
  const auto& manifest = std::get<CheckFinished>(news).newer;
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->build, 6u);
  EXPECT_EQ(manifest->url, "https://quillimar.example/windows/Quillimar-build6.exe");

  std::string bytes = read_file(program);
  EXPECT_EQ(check_download(*manifest, as_bytes(bytes), public_key), std::nullopt);
  bytes[1234] ^= 0x20;
  EXPECT_EQ(check_download(*manifest, as_bytes(bytes), public_key), Rejected::hash);
}

TEST_F(SignTool, RefusesWhatTheProgramWouldRefuse) {
  EXPECT_FALSE(sign("0"));
  EXPECT_FALSE(sign("4294967296"));
  EXPECT_FALSE(sign("6x"));
  write_file(program, "");
  EXPECT_FALSE(sign("6"));
}

}  // namespace
}  // namespace quillimar::desktop::update

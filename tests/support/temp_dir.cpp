/*
 * Makes a randomly named folder for a test and removes it with its contents on destruction.
 */
#include "support/temp_dir.h"

#include <stdexcept>
#include <system_error>

#include "core/crypto/crypto.h"

namespace quillimar::testing {

TempDir::TempDir() {
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto candidate = base / ("quillimar-test-" + crypto::hex(crypto::random_bytes(8)));
    // create_directory returns false when the folder already exists, so a name clash leads to
    // another try; other errors throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("could not make a temporary folder");
}

TempDir::~TempDir() {
  // Removal errors are dropped, because an exception leaving a destructor would end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quillimar::testing

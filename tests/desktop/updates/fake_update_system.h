#pragma once
// The update's file and process steps on real files in a test folder; any step can be made
// to fail, and a file can stay locked for a number of delete attempts.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "desktop/updates/system.h"

namespace quillimar::desktop::update::testing {

class FakeUpdateSystem : public UpdateSystem {
 public:
  std::set<std::string> failing;  // step names: "write", "remove", "rename", "copy", "start"
  std::map<std::filesystem::path, int> locked_for;  // delete attempts that still fail
  std::vector<std::string> started;                  // "program argument"
  int remove_attempts = 0;

  bool exists(const std::filesystem::path& file) override { return std::filesystem::exists(file); }

  StepError write_file(const std::filesystem::path& file, ByteView bytes) override {
    std::ofstream out(file, std::ios::binary);
    if (!out) return "cannot open";
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
    if (fails("write")) return "disk full";
    out.write(reinterpret_cast<const char*>(bytes.data() + bytes.size() / 2),
              static_cast<std::streamsize>(bytes.size() - bytes.size() / 2));
    return std::nullopt;
  }

  StepError remove_file(const std::filesystem::path& file) override {
    ++remove_attempts;
    if (auto lock = locked_for.find(file); lock != locked_for.end() && lock->second > 0) {
      --lock->second;
      return "in use";
    }
    if (fails("remove")) return "access denied";
    std::error_code ec;
    if (!std::filesystem::remove(file, ec)) return ec ? ec.message() : "not found";
    return std::nullopt;
  }

  StepError rename_file(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (fails("rename")) return "access denied";
    if (std::filesystem::exists(to)) return "already there";
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return ec ? StepError(ec.message()) : std::nullopt;
  }

  StepError copy_file(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (fails("copy")) {
      std::ofstream(to, std::ios::binary) << "half";  // a failed copy may leave a piece behind
      return "disk full";
    }
    std::error_code ec;
    std::filesystem::copy_file(from, to, ec);
    return ec ? StepError(ec.message()) : std::nullopt;
  }

  StepError start_program(const std::filesystem::path& program, std::string_view argument) override {
    if (fails("start")) return "not a valid program";
    started.push_back(program.filename().string() + " " + std::string(argument));
    return std::nullopt;
  }

 private:
  bool fails(const std::string& step) const { return failing.count(step) > 0; }
};

}  // namespace quillimar::desktop::update::testing

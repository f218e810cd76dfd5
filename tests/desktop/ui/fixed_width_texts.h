#pragma once
// A measurer whose texts have fixed widths in DIP and 16-DIP lines.
#include <algorithm>
#include <map>
#include <set>

#include "desktop/layout/layout.h"

namespace quillimar::testing {

class FixedWidthTexts final : public desktop::Measurer {
 public:
  FixedWidthTexts(int dpi, std::map<int, int> widths, std::set<int> hidden = {})
      : dpi_(dpi), widths_(std::move(widths)), hidden_(std::move(hidden)) {}
  int wrapped_text_height(int id, int width_px) override {
    const int text_px = desktop::pixels(widths_.at(id), dpi_);
    const int lines = std::max(1, (text_px + width_px - 1) / width_px);
    return lines * desktop::pixels(16, dpi_);
  }
  int one_line_width(int id) override { return desktop::pixels(widths_.at(id), dpi_); }
  bool visible(int id) override { return !hidden_.contains(id); }

 private:
  int dpi_;
  std::map<int, int> widths_;
  std::set<int> hidden_;
};

}  // namespace quillimar::testing

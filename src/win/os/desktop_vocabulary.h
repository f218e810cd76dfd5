#pragma once
// The Windows bindings speak the desktop layer's language: its screens, events and views are
// what they draw and post, so its names are theirs.
namespace quillimar::desktop {}

namespace quillimar::win {
using namespace quillimar::desktop;
}  // namespace quillimar::win

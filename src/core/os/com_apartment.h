#pragma once
// The calling thread in COM's multi-threaded apartment for the life of the object; a thread
// already in another apartment keeps it.
#include <objbase.h>

namespace quillimar::os {

class ComApartment {
 public:
  ComApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
  ~ComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  HRESULT result_;
};

}  // namespace quillimar::os

#pragma once
// Host objects withdrawn from the registry and kept for the next one of their kind, so that
// making one costs no allocation in the common case. A kept object's handle finds nothing; it
// is registered again when taken, exactly where a new object would register, so the host
// handles given out stay the same. Taking and keeping are inline: strings and arrays are made
// and dropped in the hottest loops.
#include <cstddef>

namespace kelvo {

template <class T, size_t N>
class TKeptHosts {
 public:
  TKeptHosts() = default;
  TKeptHosts(const TKeptHosts&) = delete;
  TKeptHosts& operator=(const TKeptHosts&) = delete;
  ~TKeptHosts() { Clear(); }

  // The object Readmit would take, or nullptr when none is kept.
  T* Newest() const { return count_ > 0 ? kept_[count_ - 1] : nullptr; }
  // The newest kept object (there is one), registered again under a new handle and owned by
  // the registry.
  T* Readmit() {
    T* object = kept_[--count_];
    try {
      object->Readmit();
    } catch (...) {
      delete object;  // the registry is full: the error goes on
      throw;
    }
    return object;
  }
  // Keeps the object, withdrawn from the registry (its own from now on), while there is room;
  // else destroys it.
  void Keep(T* object) {
    if (count_ < N)
      kept_[count_++] = object;
    else
      delete object;
  }
  // Destroys the kept objects (before the registry goes).
  void Clear() {
    while (count_ > 0) delete kept_[--count_];
  }

 private:
  T* kept_[N];
  size_t count_ = 0;
};

}  // namespace kelvo

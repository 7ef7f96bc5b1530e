// The WAV loader on arbitrary bytes: truncated files, absurd sizes, block
// alignments and rates give flags or fewer samples, never a read out of bounds; the padded
// copy of what loaded is a power of two long.
#include <cstdint>
#include <cstdlib>

#include "sound/WavLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::unique_ptr<kelvo::TWavLoader> w = kelvo::TWavLoader::FromBytes(data, size);
  if (w->Len < 0 || static_cast<size_t>(w->Len) != w->Data.size()) std::abort();
  if (w->Len > kelvo::TWavLoader::kMaxSamples) std::abort();
  if (w->Len <= (1 << 20)) {
    std::unique_ptr<kelvo::TWavLoader> p = kelvo::TWavLoader::PadToPow2(*w);
    if (p->Len < w->Len || (int64_t{1} << p->Bits) != p->Len) std::abort();
  }
  return 0;
}

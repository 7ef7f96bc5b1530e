// Arbitrary bytes as a sequence of drawing operations with arbitrary arguments (any 32-bit
// integer, any double including NaN and infinities) on small surfaces. Every operation must
// stay within its surface (the sanitizer build catches a stray write) and return.
#include <cstdint>
#include <cstring>

#include "platform/Surface.h"

namespace {

class TReader {
 public:
  TReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  template <class T>
  T Next() {
    T v{};
    uint8_t bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T) && pos_ < size_; ++i) bytes[i] = data_[pos_++];
    std::memcpy(&v, bytes, sizeof(T));
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvo;
  TReader in(data, size);
  TSurface dst(32, 24);
  TSurface src(8, 8);
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x) src.SetPixel(x, y, static_cast<uint32_t>(x * 31 + y * 7));
  for (int ops = 0; in.More() && ops < 256; ++ops) {
    const uint8_t op = in.Next<uint8_t>();
    const auto a = in.Next<int32_t>(), b = in.Next<int32_t>();
    const auto c = in.Next<int32_t>(), d = in.Next<int32_t>();
    switch (op % 6) {
      case 0:
        dst.FillRect(a, b, c, d, 0x112233);
        break;
      case 1:
        dst.Line(a, b, c, d, 0x445566);
        break;
      case 2:
        dst.Copy(a, b, src, {c, d, in.Next<int32_t>(), in.Next<int32_t>()}, op & 8, op & 16);
        break;
      case 3:
        dst.Blend(a, b, src, {c, d, in.Next<int32_t>(), in.Next<int32_t>()}, in.Next<int32_t>());
        break;
      case 4: {
        const auto cx = in.Next<double>(), cy = in.Next<double>();
        const auto w = in.Next<double>(), h = in.Next<double>();
        dst.DrawRotated(cx, cy, src, {c % 10, d % 10, 8, 8}, w, h, a, b);
        break;
      }
      case 5:
        src.SetColorKey(static_cast<uint32_t>(a));
        break;
    }
  }
  return 0;
}

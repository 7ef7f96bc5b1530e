#pragma once
// The host side of the web ranking: the parameters a game collects, the URL that carries them
// with a signature the ranking server checks, and the limit of six browser openings a minute.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

class TClock;

class TRanking {
 public:
  static constexpr int32_t kOpens = 6;
  static constexpr double kOpenSpanMs = 10000.0;  // one opening comes back per span

  // The time of the last opening starts at the moment the ranking is made.
  explicit TRanking(TClock& clock);

  // Sets the parameter line "name=value": an existing line of that name keeps its place, a
  // new name is appended, an empty value removes the line.
  void setParam(std::string_view name, std::string_view value);
  void ClearParam() { params_.clear(); }
  const std::vector<std::string>& Params() const { return params_; }

  // base + "?" + every parameter line followed by "&" + "ID=" + the signature in decimal.
  std::string Url(std::string_view base, int32_t appHash, int32_t kernelHash) const;
  // The signature of the parameter lines over the key 0x3B52F61C ^ appHash ^ kernelHash: each
  // line gives a 16-bit sum over its bytes, and the sums are joined by XOR.
  static int32_t Signature(const std::vector<std::string>& params, int32_t appHash,
                           int32_t kernelHash);

  // Whether the browser may open now. Openings come back all at once when more time has
  // passed since the last one than the openings used take to come back (10 seconds each);
  // an allowed opening is counted and its time kept.
  bool TakeOpening();

 private:
  TClock& clock_;
  std::vector<std::string> params_;
  int32_t opensLeft_ = kOpens;
  double lastOpenMs_;
};

}  // namespace kelvo

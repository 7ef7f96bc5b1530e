#pragma once
// What the resources need of the graphics: the pattern list, which pattern resources add
// sheets to and which the boot and page loading count and truncate. The graphics layer
// installs its state into the system object as this interface.
#include <cstdint>
#include <string>

namespace kelvo {

class TGraphicsHost {
 public:
  virtual ~TGraphicsHost() = default;
  // The number of patterns over all sheets of the pattern list.
  virtual int32_t TotalPatternCount() const = 0;
  // Appends the analysed sheet of the image file (raises when it does not decode).
  virtual void AddSheet(const std::string& path) = 0;
  // Removes the sheet holding pattern n and every later one.
  virtual void TruncatePatternsAt(int32_t n) = 0;
};

}  // namespace kelvo

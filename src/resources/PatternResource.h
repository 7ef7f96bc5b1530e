#pragma once
// Character pattern resources: <cpattern name="$pat_hero" src="hero.bmp"/> adds the pattern
// sheet of an image file to the pattern list and publishes, in the global variable it names,
// the number of the sheet's first pattern. A missing file is replaced by the "404" picture of
// the kernel, so that the numbers of later sheets follow a sheet that is there.
#include <string>
#include <vector>

#include "resources/Resource.h"

namespace kelvo {

class TKelvoSystem;

class TCPat : public TResource {
 public:
  TCPat(TKelvoSystem& system, std::string name, std::string src);
  std::string HostClassName() const override { return "TCPat"; }

  // Sets the variable to the pattern count, adds the sheet (or the substitute); done.
  void initStep(TInitContext& context) override;
  // <cpattern name="NAME" src="PATH"/>, without indent.
  void save(std::vector<std::string>& writer, const std::string& indent, int flag) override;

  // The image used: src, or the substitute when src does not exist (said in a message box).
  std::string patternFile() const;

 private:
  TKelvoSystem& system_;
};

// The substitute picture for missing pattern files, in the program directory.
std::string MissingPatternPicture(const std::string& programDir);

// Registers the "cpattern" tag.
void RegisterPatternTag(TKelvoSystem& system);

}  // namespace kelvo

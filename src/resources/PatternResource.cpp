/*
 * Adds a picture file to the graphics host as a pattern sheet and stores, in the global named like
 * the resource, the host's total pattern count taken just before the sheet is added. A missing or
 * unreadable picture is replaced by Kernel\images\404.bmp, so the sheets after it keep their
 * numbering. The "cpattern" tag builder creates these resources, and save writes the tag back.
 */
#include "resources/PatternResource.h"

#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "resources/Globals.h"
#include "resources/KelvoSystem.h"
#include "resources/SGML.h"
#include "platform/Texts.h"

namespace kelvo {

std::string MissingPatternPicture(const std::string& programDir) {
  return ResolvePath("Kernel\\images\\404.bmp", programDir);
}

TCPat::TCPat(TKelvoSystem& system, std::string name, std::string src)
    : TResource(system.Tree, std::move(name), std::move(src)), system_(system) {}

// Always answers some file: the picture itself, or the substitute after reporting the missing one.
std::string TCPat::patternFile() const {
  if (FileExists(src())) return src();
  system_.Diagnostics.ReportError(Say(TText::NoPatternFile, src()));
  return MissingPatternPicture(system_.ProgramDir());
}

void TCPat::initStep(TInitContext& context) {
  TGraphicsHost* graphics = system_.Graphics.get();
  // The count is read before AddSheet: with 12 patterns already loaded, the global gets 12.
  // Without a graphics host it gets 0.
  if (TScriptValue* cell = GlobalCell(Tree(), name()))
    SetInt(*cell, graphics ? graphics->TotalPatternCount() : 0);
  if (graphics) {
    const std::string file = patternFile();
    try {
      graphics->AddSheet(file);
    } catch (...) {
      // A file that is there but is no picture is treated like a missing one: the substitute
      // keeps the numbering of the sheets after it.
      system_.Diagnostics.ReportError(file + ": " + CaughtErrorText());
      const std::string substitute = MissingPatternPicture(system_.ProgramDir());
      try {
        // The comparison keeps a failing substitute from being tried twice; if the substitute
        // fails too, no sheet is added.
        if (file != substitute) graphics->AddSheet(substitute);
      } catch (...) {
        system_.Diagnostics.ReportError(CaughtErrorText(), false);
      }
    }
  }
  // Counted as done even without graphics or when both loads failed.
  ++context.done;
}

void TCPat::save(std::vector<std::string>& writer, const std::string&, int) {
  // src is written relative to the tree's base directory, which the tag builder resolves again
  // against baseDir.
  writer.push_back("<cpattern name=\"" + TSGML::escapeAttr(name()) + "\" src=\"" +
                   TSGML::escapeAttr(RelativePath(src(), Tree().BaseDir())) + "\"/>");
}

void RegisterPatternTag(TKelvoSystem& system) {
  system.Tree.SetTagBuilder("cpattern", [&system](const TSGML& e, const std::string& baseDir) {
    return TResourcePtr(
        new TCPat(system, e.getAttr("name"), ResolvePath(e.getAttr("src"), baseDir)));
  });
}

}  // namespace kelvo

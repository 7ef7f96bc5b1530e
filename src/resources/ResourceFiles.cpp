/*
 * Turns resource files into resources and back: loadResourceFile reads and builds a file's top
 * element, RegisterLinkTag routes "link" tags into it so linked files nest, createResource makes a
 * new list (in memory or backed by a file) and attaches it by dotted name, and saveResource writes
 * a resource's markup to its src file.
 */
#include "resources/ResourceFiles.h"

#include <memory>
#include <vector>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "platform/TimeAnalyzer.h"
#include "resources/ResourceTree.h"
#include "resources/SGML.h"
#include "resources/TextFile.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

void RegisterLinkTag(TResourceTree& tree) {
  tree.SetTagBuilder("link", [&tree](const TSGML& e, const std::string& baseDir) {
    return loadResourceFile(tree, ResolvePath(WithBackslashes(e.getAttr("src")), baseDir));
  });
}

TResourcePtr loadResourceFile(TResourceTree& tree, const std::string& path) {
  const std::string file = ResolvePath(path, tree.BaseDir());
  const std::string text = loadTextFile(tree.Diagnostics(), file);
  // Restores the outer file name on every exit, including a throw, so a linked file read inside
  // another leaves FileBeingRead as the outer one.
  struct TReading {
    TResourceTree& tree;
    std::string outer;
    ~TReading() { tree.SetFileBeingRead(std::move(outer)); }
  } reading{tree, tree.FileBeingRead()};
  tree.SetFileBeingRead(file);
  // Nested "src" values resolve against this file's directory, not the tree's base directory.
  TResourcePtr r = tree.parseResource(text, ExtractFileDir(file));
  if (r) r->SetSrc(file);
  return r;
}

TResource* createResource(TResourceTree& tree, const std::string& file, std::string_view dotted,
                          TCreateKind kind, TResourcePtr* detached) {
  const std::string last = TResourceTree::lastSegment(dotted);
  std::string text;
  if (kind == TCreateKind::List) {
    text = "<resourcelist name=\"" + last + "\"></resourcelist>";
  } else {
    if (!FileExists(file))
      WriteFileBytes(file, "<resourcelist name=\"" + last + "\">\r\n</resourcelist>\r\n");
    // The link is read through the "link" builder, so the built resource is the file's top list.
    text = "<link src=\"" + file + "\">";
  }
  const char* cursor = text.c_str();
  std::unique_ptr<TSGML> element = TSGML::readElement(cursor);
  TTimeSection building(tree.Vm().Analyzer, 66);
  TResourcePtr r = element ? tree.buildResource(*element, tree.BaseDir()) : nullptr;
  building.End();
  if (!r) return nullptr;
  r->SetName(last);
  r->SetSrc(file);
  TResource* raw = r.get();
  TResource* parent = tree.Lookup(TResourceTree::parentPath(dotted));
  // Once a parent is found, r is moved into addChild; a non-list parent answers nullptr and r is
  // then already destroyed, so only a missing parent reaches the detached branch.
  if (parent && parent->addChild(std::move(r))) return raw;
  if (r && detached) {
    *detached = std::move(r);
    return raw;
  }
  return nullptr;
}

bool saveResource(TResourceTree& tree, std::string_view dotted) {
  TResource* r = tree.Lookup(dotted);
  if (!r) return false;
  if (r->src().empty()) {
    tree.Diagnostics().ReportError(Say(TText::CannotSave, dotted));
    return false;
  }
  std::vector<std::string> lines;
  r->save(lines, "", 0);
  std::string text;
  // Each line gets CR LF, including the last.
  for (const std::string& line : lines) text += line + "\r\n";
  return WriteFileBytes(r->src(), text);
}

}  // namespace kelvo

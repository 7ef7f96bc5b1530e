#pragma once
// Custom resources: any tag T for which the kernel has a class "classes.customres." T builds a
// resource whose object is an instance of that class (the project's <page> entries are the
// main use). The object's string members are saved with the resource as sub-elements
//
//   <page name="$page_a" src="a.cmml">
//    <resinst type="string" name="title" value="Stage 1"/></page>
//
// and given back to a fresh object when the element is read again. Initialising the resource
// asks its object's onInit(): 0 or 1 not ready, 2 ready, 3 failed.
#include <string>
#include <vector>

#include "resources/Resource.h"

namespace kelvo {

class TSGML;

class TCustomResource : public TResource {
 public:
  // Builds the object (see the tag builder); `tag` is the tag read, kept for a resource that
  // has no object.
  TCustomResource(TResourceTree& tree, const TSGML& element, std::string src);
  std::string HostClassName() const override { return "TCustomResource"; }

  void initStep(TInitContext& context) override;
  // One line: the class's own name as tag, name and src, and the string members as resinst
  // sub-elements.
  void save(std::vector<std::string>& writer, const std::string& indent, int flag) override;

 private:
  void BuildObject(const TSGML& element);
  std::string tag_;
};

// Makes custom resources the tree's fallback for tags it has no builder of its own for.
void RegisterCustomResourceTags(TResourceTree& tree);

}  // namespace kelvo

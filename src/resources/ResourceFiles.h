#pragma once
// Resource files: reading a file's top element into resources (following "link" tags to
// other files), creating list and linked-file resources by dotted name, and writing a
// resource back to its source file.
#include <string>
#include <string_view>

#include "resources/Resource.h"

namespace kelvo {

class TResourceTree;

// Registers the "link" tag: the resource built from the file its "src" names (the link's own
// name is not used).
void RegisterLinkTag(TResourceTree& tree);

// Reads the file (resolved against the tree's base directory) and builds its top element,
// every "src" inside it relative to the file's own directory; the result's src is the file.
// A missing file shows path + "が見つかりません" and raises EInOutError.
TResourcePtr loadResourceFile(TResourceTree& tree, const std::string& path);

enum class TCreateKind { List, Link };
// Creates an empty list, or a list linked to `file` (the file is created with an empty list
// when missing), names it after the last segment of `dotted`, gives it `file` as src and adds
// it to the resource `dotted`'s parent path names (detached when there is none). Answers the
// new resource; it is owned by its parent, or by the caller's TResourcePtr through `detached`
// when it could not be attached (nullptr when nothing was built).
TResource* createResource(TResourceTree& tree, const std::string& file, std::string_view dotted,
                          TCreateKind kind, TResourcePtr* detached = nullptr);

// Writes the resource `dotted` names back to its src file, replacing it, with CR LF line ends.
// A resource without src shows dotted + "は保存できません"; a missing one does nothing.
// Answers whether a file was written.
bool saveResource(TResourceTree& tree, std::string_view dotted);

}  // namespace kelvo

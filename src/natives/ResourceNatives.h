#pragma once
// The natives that reach resources and markup from scripts: the kernel classes
// CustomResource, BuiltInResource and CMML, placing objects (Boot's generate, Object's
// _n_setGenAttr and Char's _changeAttr).
#include <cstdint>

#include "natives/NativeBinding.h"
#include "values/ScriptValue.h"

namespace kelvo {

class TKelvoSystem;
class TResourceTree;
class TSGML;

// _n_getName, _n_getURL, _n_getFullPath
TNativeBindings CustomResourceNatives(TResourceTree& tree);
// _n_getSubRes, and _n_addSubRes, _n_delSubRes, _n_onInit, _n_save, which change nothing
TNativeBindings BuiltInResourceNatives(TResourceTree& tree);
// _n_getTagName, _n_getAttr, _n_setAttr, _n_setTagName, _n_addSubItem, _n_getSubItems
TNativeBindings CMMLNatives(TResourceTree& tree);
// generate
TNativeBindings BootNatives(TKelvoSystem& system);
// _n_setGenAttr
TNativeBindings GeneratorObjectNatives(TResourceTree& tree);
// _changeAttr
TNativeBindings CharNatives(TResourceTree& tree);

// Stores into `dst` (a counted copy) a CMML object for the element, made by the script class
// and left in $_tmp_cmml too; null when it could not be made. The element stays where it is:
// the object does not own it.
void WrapElement(TResourceTree& tree, TSGML& element, TScriptValue& dst);

}  // namespace kelvo

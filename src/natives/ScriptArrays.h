#pragma once
// Arrays made for scripts by the host: the values go into a new element list, which a new
// object of the script class Array takes over as its storage.
#include <vector>

#include "values/ScriptValue.h"

namespace kelvo {

class TResourceTree;

// Stores into `result` a new Array holding counted copies of the values, made with the
// snippet "$_2=new Array();$_2._setBody($_1);" ($_1 hands over the list, $_2 the array);
// null when there are no variables to hand them over with or the array could not be made.
void AnswerArray(TResourceTree& tree, const std::vector<TScriptValue>& values,
                 TScriptValue& result);

}  // namespace kelvo

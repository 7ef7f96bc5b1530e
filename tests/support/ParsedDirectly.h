#pragma once
// Whether the sources a test compiled were parsed by the direct parser itself: a test that
// compiles through the grammar component would pass just as well on the rule matcher's trees,
// so the fixtures that boot a system check, at their end, that the component never fell back.
#include <gtest/gtest.h>

#include "resources/KelvoSystem.h"

namespace kelvo::testing {

inline void ExpectParsedDirectly(const TKelvoSystem& system) {
  EXPECT_EQ(system.Grammar->DirectFallbacks(), 0)
      << "the direct parser gave up on sources the rule matcher parsed";
}

}  // namespace kelvo::testing

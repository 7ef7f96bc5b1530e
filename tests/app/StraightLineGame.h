#pragma once
// A game object for the debugger's tests: it stops on its second step, before a run of
// straight-line arithmetic (its member e ends as (7 - 1)² + 7 = 43).
namespace kelvo::testing {

constexpr const char* kStraightLine = R"(extends classes.game.Char;
steps = 0;
a = 1;
b = 2;
while (1) {
  steps += 1;
  if (steps == 2) {
    breakExec();
    c = a + b * 3;
    d = c - a;
    e = d * d + c;
  }
  suspend();
}
)";

}  // namespace kelvo::testing

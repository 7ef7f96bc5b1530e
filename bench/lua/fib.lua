-- Recursive Fibonacci: fib(27) computed 40 times, summed.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end

local function run(times)
  local total = 0
  for i = 0, times - 1 do total = total + fib(27) end
  return total
end

print(run(40))

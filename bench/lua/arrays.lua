-- Arrays: append integers to a fresh array, then walk it with ipairs and sum the elements;
-- repeated.
local function fill(n)
  local a = {}
  for i = 0, n - 1 do a[#a + 1] = i * 3 % 1000 end
  return a
end

local function sum(a)
  local s = 0
  for _, x in ipairs(a) do s = s + x end
  return s
end

local function run(rounds, n)
  local total = 0
  for r = 0, rounds - 1 do total = (total + sum(fill(n))) % 1000000007 end
  return total
end

print(run(1000, 10000))

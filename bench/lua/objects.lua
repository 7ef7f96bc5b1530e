-- Small objects made and dropped: each round makes a character (five fields set by its
-- constructor) and a small array holding it, reads both back and drops them when the next
-- round replaces them.
local Char = {}
Char.__index = Char

function Char.new()
  return setmetatable({x = 0, y = 0, p = 0, f = 0, zOrder = 0}, Char)
end

local function run(n)
  local total = 0
  for i = 0, n - 1 do
    local c = Char.new()
    c.x = i % 640
    c.y = i % 480
    local a = {}
    a[#a + 1] = c
    a[#a + 1] = i % 1000
    total = (total + a[1].x + a[1].y + a[2]) % 1000000007
  end
  return total
end

print(run(750000))

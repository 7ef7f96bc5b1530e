-- Method calls and member updates: a walker object moves, bounces and counts its steps
-- through small methods that read and write its fields.
local Walker = {}
Walker.__index = Walker

function Walker.new()
  return setmetatable({x = 0, limit = 1000, dir = 1, steps = 0}, Walker)
end

function Walker:move(d)
  self.x = self.x + d
  if self.x > self.limit then self.x = self.x - self.limit end
  self.steps = self.steps + 1
  return self.x
end

function Walker:turn()
  self.dir = 3 - self.dir
  return self.dir
end

function Walker:walk(n)
  local t = 0
  for i = 0, n - 1 do
    t = (t + self:move(i % 5 + self.dir)) % 1000000
    if i % 100 == 0 then self:turn() end
  end
  return t
end

local w = Walker.new()
print(w:walk(5000000) + w.steps)

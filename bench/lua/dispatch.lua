-- Method calls on objects of several classes: one call site reaches an inherited method of
-- four classes in turn, and each round calls methods of each kind.
local Object = {}
Object.__index = Object
function Object:inspect() end
function Object:isFinished()
  if self.dead then return 1 end
  if self.proc then return self.proc:isHalted() end
  return 0
end

local function class(parent)
  local c = setmetatable({}, {__index = parent})
  c.__index = c
  return c
end

local Sprite = class(Object)
local Char = class(Sprite)
function Char.new() return setmetatable({x = 0, y = 0, p = 0, f = 0, zOrder = 0}, Char) end
function Char:setGenerator(g)
  self.generator = g
  return self
end
function Char:draw()
  if doDraw ~= 0 then error("no drawing here") end
  return self
end
function Char:isDead() return self:isFinished() end

local Resource = class(Object)
function Resource.new(res) return setmetatable({res = res}, Resource) end
function Resource:getTObject() return self.res end

local Array = class(Object)
function Array.new() return setmetatable({n = 0}, Array) end
function Array:add(v)
  self.n = self.n + 1
  self[self.n] = v
  return self
end
function Array:get(i) return self[i + 1] end

local HashTable = class(Object)
function HashTable.new() return setmetatable({t = {}, n = 0}, HashTable) end
function HashTable:put(k, v)
  if self.t[k] == nil then self.n = self.n + 1 end
  self.t[k] = v
  return self
end
function HashTable:size() return self.n end

doDraw = 0

local function run(n)
  local c = Char.new()
  local b = Resource.new(5)
  local a = Array.new():add(1):add(2):add(3)
  local h = HashTable.new():put("x", 1):put("y", 2)
  local objs = Array.new():add(c):add(b):add(a):add(h)
  local t = 0
  for r = 0, n - 1 do
    for i = 1, objs.n do objs[i]:inspect() end
    c:setGenerator(r % 7)
    c:draw()
    t = (t + b:getTObject() + a:get(r % 3) + h:size() + c:isDead()) % 1000000007
  end
  return t
end

print(run(600000))

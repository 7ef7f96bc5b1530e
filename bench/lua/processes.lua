-- Cooperative processes (here coroutines): many on one function, each resumed in turn; every
-- step adds its own step count to a global total and yields.
n = 0

local function worker()
  local c = 0
  while true do
    c = c + 1
    n = (n + c) % 1000000007
    coroutine.yield()
  end
end

local function run(count, steps)
  local ps = {}
  for i = 1, count do ps[i] = coroutine.create(worker) end
  for _ = 1, steps do
    for _, p in ipairs(ps) do coroutine.resume(p) end
  end
  for i = 1, count do coroutine.close(ps[i]) end
  return n
end

print(run(2000, 1000))

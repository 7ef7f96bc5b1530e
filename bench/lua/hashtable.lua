-- Hash tables with string keys: each round fills a fresh table with n keys made of a prefix
-- and a number, then looks every key up `looks` times; the values found are summed.
local function round(n, looks)
  local h, keys, size = {}, {}, 0
  for i = 0, n - 1 do keys[i] = "key" .. i end
  for i = 0, n - 1 do
    if h[keys[i]] == nil then size = size + 1 end
    h[keys[i]] = i
  end
  local s = size
  for _ = 1, looks do
    for i = 0, n - 1 do s = (s + h[keys[i]]) % 1000000007 end
  end
  return s
end

local function run(rounds, n, looks)
  local total = 0
  for _ = 1, rounds do total = (total + round(n, looks)) % 1000000007 end
  return total
end

print(run(20, 20000, 10))

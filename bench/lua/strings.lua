-- String building: lines of comma-separated numbers built by concatenation, their lengths
-- summed.
local function line(n)
  local s = ""
  for i = 0, n - 1 do s = s .. i .. "," end
  return s
end

local function run(rounds)
  local total = 0
  for r = 0, rounds - 1 do
    local s = line(r % 50 + 10)
    total = total + #s
  end
  return total
end

print(run(120000))
print(line(12))

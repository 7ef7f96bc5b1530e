-- Nested integer loops over locals: sum of (i * j) % 7 for i, j below n.
local function loops(n)
  local s = 0
  for i = 0, n - 1 do
    for j = 0, n - 1 do
      s = s + i * j % 7
    end
  end
  return s
end

print(loops(8000))

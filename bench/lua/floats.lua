-- Float arithmetic: the Mandelbrot set on a grid, counting the iterations of every point.
local function mandel(w, h, limit)
  local count = 0
  for y = 0, h - 1 do
    local ci = y * 2.0 / h - 1.0
    for x = 0, w - 1 do
      local cr = x * 3.0 / w - 2.0
      local zr, zi, i = 0.0, 0.0, 0
      while i < limit and zr * zr + zi * zi < 4.0 do
        local t = zr * zr - zi * zi + cr
        zi = 2.0 * zr * zi + ci
        zr = t
        i = i + 1
      end
      count = count + i
    end
  end
  return count
end

print(mandel(1000, 800, 30))

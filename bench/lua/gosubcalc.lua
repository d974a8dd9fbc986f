-- gosubcalc: a local function of arithmetic called each turn, y = x * x / (x + 1) summed
local function f(x)
  return x * x / (x + 1)
end

local n = 32000000
local s = 0
for x = 1, n do
  s = s + f(x)
end
print(string.format("X=%.15g", n))
print(string.format("S=%.15g", s))

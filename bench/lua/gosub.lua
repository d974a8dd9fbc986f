-- gosub: 300,000 calls of a function that adds 1 to k and k to s (gosub.bas's GOSUB 100)
local k, s = 0, 0

local function step()
  k = k + 1
  s = s + k
end

repeat
  step()
until k >= 300000
print(string.format("K=%.15g", k))
print(string.format("S=%.15g", s))

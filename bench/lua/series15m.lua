-- series15m: s sums 1/(k*k), p sums k^0.5, over 15,000,000 terms
local k, s, p = 0, 0, 0
repeat
  k = k + 1
  s = s + 1 / (k * k)
  p = p + k ^ 0.5
until k >= 15000000
print(string.format("K=%.15g", k))
print(string.format("S=%.15g", s))
print(string.format("P=%.15g", p))

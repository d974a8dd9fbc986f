-- varstep: a counter stepped by a variable, d = 3, tested against a variable bound
local d, n = 3, 1800000000
local i = 0
repeat
  i = i + d
until i >= n
print(string.format("I=%.15g", i))

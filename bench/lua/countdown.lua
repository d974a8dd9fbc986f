-- countdown: a numeric for loop counting down from 100,000,000, adding each value to s
local s = 0
for i = 100000000, 1, -1 do
  s = s + i
end
print(string.format("I=%.15g", 0))
print(string.format("S=%.15g", s))

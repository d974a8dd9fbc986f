-- testfirst: a while loop, the test before the body
local n = 64000000
local i, s = 0, 0
while i < n do
  s = s + i * 2
  i = i + 1
end
print(string.format("I=%.15g", i))
print(string.format("S=%.15g", s))

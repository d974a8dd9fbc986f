-- nested: three nested numeric for loops, the innermost adding its counter to s
local n = 460
local s = 0
for i = 1, n do
  for j = 1, n do
    for k = 1, n do
      s = s + k
    end
  end
end
print(string.format("I=%.15g", n + 1))
print(string.format("S=%.15g", s))

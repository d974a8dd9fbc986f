-- print: 1,000,000 lines, each the number i printed by print
local n = 1000000
for i = 1, n do
  print(i)
end
print(string.format("I=%.15g", n))

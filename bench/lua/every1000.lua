-- every1000: counts to 100,000,000 and prints every 1000th value
local n = 100000000
for i = 1, n do
  if i % 1000 == 0 then
    print(i)
  end
end
print(string.format("I=%.15g", n))

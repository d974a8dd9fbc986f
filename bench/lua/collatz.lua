-- collatz: the total number of steps of the Collatz sequences from 1 to 165,000
local last = 165000
local t = 0
for s = 1, last do
  local n = s
  while n ~= 1 do
    if n % 2 == 0 then
      n = n // 2
    else
      n = 3 * n + 1
    end
    t = t + 1
  end
end
print(string.format("S=%.15g", last + 1))
print(string.format("T=%.15g", t))

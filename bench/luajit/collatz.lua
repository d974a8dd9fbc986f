-- collatz: the total number of steps of the Collatz sequences from 1 to 165,000
-- (LuaJIT speaks Lua 5.1, which has no floor division: math.floor instead)
local last = 165000
local t = 0
local floor = math.floor
for s = 1, last do
  local n = s
  while n ~= 1 do
    if n % 2 == 0 then
      n = floor(n / 2)
    else
      n = 3 * n + 1
    end
    t = t + 1
  end
end
print(string.format("S=%.15g", last + 1))
print(string.format("T=%.15g", t))

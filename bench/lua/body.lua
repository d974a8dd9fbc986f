-- body: a loop of several statements whose if skips two of them on some turns (a = 3i mod 7, b = 3i div 7)
local a, b, s = 0, 0, 0
local n = 55000000
for i = 1, n do
  a = a + 3
  if a >= 7 then
    a = a - 7
    b = b + 1
  end
  s = s + a
end
print(string.format("I=%.15g", n))
print(string.format("A=%.15g", a))
print(string.format("B=%.15g", b))
print(string.format("S=%.15g", s))

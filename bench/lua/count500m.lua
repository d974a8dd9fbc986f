-- count500m: 500,000,000 turns of a loop that adds 1 to a local (count.bas's IF/GOTO loop)
local i = 0
repeat
  i = i + 1
until i >= 500000000
print(string.format("I=%.15g", i))

-- count100m: 100,000,000 turns of a loop that adds 1 to a local (count.bas's IF/GOTO loop)
local i = 0
repeat
  i = i + 1
until i >= 100000000
print(string.format("I=%.15g", i))

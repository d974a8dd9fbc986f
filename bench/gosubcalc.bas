REM gosubcalc: a subroutine of arithmetic called each turn, Y = X * X / (X + 1) summed
10 LET X = 0
20 LET S = 0
30 LET X = X + 1
40 GOSUB 100
50 LET S = S + Y
60 IF X < 32000000 THEN GOTO 30
70 PRINTLN "X=", X
80 PRINTLN "S=", S
90 END
100 LET Y = X * X / (X + 1)
110 RETURN
RUN

REM gosubcalc_fused: gosubcalc with the subroutine's line in the loop in place of its GOSUB
10 LET X = 0
20 LET S = 0
30 LET X = X + 1
40 LET Y = X * X / (X + 1)
50 LET S = S + Y
60 IF X < 32000000 THEN GOTO 30
70 PRINTLN "X=", X
80 PRINTLN "S=", S
RUN

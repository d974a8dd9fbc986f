REM varstep: a counter stepped by a variable, D = 3, tested against a variable bound
10 LET D = 3
20 LET N = 1800000000
30 LET I = 0
40 LET I = I + D
50 IF I < N THEN GOTO 40
60 PRINTLN "I=", I
RUN

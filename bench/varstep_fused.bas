REM varstep_fused: varstep with the step a literal, I = I + 3: a count loop
10 LET D = 3
20 LET N = 1800000000
30 LET I = 0
40 LET I = I + 3
50 IF I < N THEN GOTO 40
60 PRINTLN "I=", I
RUN

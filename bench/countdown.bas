REM countdown: a counter stepped down by DEC, its test jumping back to the line above the step
10 LET I = 100000000
20 LET S = 0
30 LET S = S + I
40 DEC I
50 IF I > 0 THEN GOTO 30
60 PRINTLN "I=", I
70 PRINTLN "S=", S
RUN

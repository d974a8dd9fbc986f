REM testfirst: the test at the top of the loop, a GOTO back to it at the bottom
10 LET N = 64000000
20 LET I = 0
30 LET S = 0
40 IF I >= N THEN GOTO 80
50 LET S = S + I * 2
60 LET I = I + 1
70 GOTO 40
80 PRINTLN "I=", I
90 PRINTLN "S=", S
RUN

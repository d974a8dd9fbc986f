REM testfirst_fused: testfirst's loop with its test after the step, at the bottom
10 LET N = 64000000
20 LET I = 0
30 LET S = 0
50 LET S = S + I * 2
60 LET I = I + 1
70 IF I < 64000000 THEN GOTO 50
80 PRINTLN "I=", I
90 PRINTLN "S=", S
RUN

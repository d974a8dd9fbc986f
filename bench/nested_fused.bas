REM nested_fused: nested's loops with each counter stepped by LET and tested against a literal right after its step
10 LET N = 460
20 LET S = 0
30 LET I = 1
40 LET J = 1
50 LET K = 1
60 LET S = S + K
70 LET K = K + 1
80 IF K < 461 THEN GOTO 60
90 LET J = J + 1
100 IF J < 461 THEN GOTO 50
110 LET I = I + 1
120 IF I < 461 THEN GOTO 40
130 PRINTLN "I=", I
140 PRINTLN "S=", S
RUN

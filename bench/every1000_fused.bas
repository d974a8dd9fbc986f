REM every1000_fused: every1000 with a count loop to the next value printed, P
10 PREC 0
20 LET I = 0
30 LET P = 1000
40 LET I = I + 1
50 IF I < P THEN GOTO 40
60 PRINTLN I
70 LET P = P + 1000
90 IF I < 100000000 THEN GOTO 40
100 PRINTLN "I=", I
RUN

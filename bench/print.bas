REM print: 1,000,000 lines, each the number I printed by PRINTLN
10 PREC 0
20 LET I = 0
30 LET I = I + 1
40 PRINTLN I
50 IF I < 1000000 THEN GOTO 30
60 PRINTLN "I=", I
RUN

REM every1000: counts to 100,000,000 and prints every 1000th value; C counts down the turns to the next line printed
10 PREC 0
20 LET I = 0
30 LET C = 1000
40 LET I = I + 1
50 LET C = C - 1
60 IF C > 0 THEN GOTO 40
70 PRINTLN I
80 LET C = 1000
90 IF I < 100000000 THEN GOTO 40
100 PRINTLN "I=", I
RUN

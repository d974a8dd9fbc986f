REM count500m: count scaled to 500,000,000 turns of the IF/GOTO loop
10 LET I = 0
20 LET I = I + 1
30 IF I < 500000000 THEN GOTO 20
40 PRINTLN "I=", I
RUN

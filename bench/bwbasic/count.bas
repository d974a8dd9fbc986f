1 REM count: one million turns of an IF/GOTO loop
10 LET I = 0
20 LET I = I + 1
30 IF I < 1000000 THEN GOTO 20
40 PRINT "I="; I
50 SYSTEM

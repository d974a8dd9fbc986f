REM countdown_fused: countdown's sum counted up, from -100,000,000 to 0, by LET I = I + 1 and a test against a literal
10 LET I = -100000000
20 LET S = 0
30 LET S = S - I
40 LET I = I + 1
50 IF I < 0 THEN GOTO 30
60 PRINTLN "I=", I
70 PRINTLN "S=", S
RUN

REM body_fused: body's loop with its step moved down to the line before its test
10 LET I = 0
20 LET A = 0
30 LET B = 0
40 LET S = 0
60 LET A = A + 3
70 IF A < 7 THEN GOTO 100
80 LET A = A - 7
90 LET B = B + 1
100 LET S = S + A
105 LET I = I + 1
110 IF I < 55000000 THEN GOTO 60
120 PRINTLN "I=", I
130 PRINTLN "A=", A
140 PRINTLN "B=", B
150 PRINTLN "S=", S
RUN

REM nested: three nested counters written as FOR loops are, INC and a test against a variable bound after each body
10 LET N = 460
20 LET S = 0
30 LET I = 1
40 LET J = 1
50 LET K = 1
60 LET S = S + K
70 INC K
80 IF K <= N THEN GOTO 60
90 INC J
100 IF J <= N THEN GOTO 50
110 INC I
120 IF I <= N THEN GOTO 40
130 PRINTLN "I=", I
140 PRINTLN "S=", S
RUN

REM series15m: series scaled to 15,000,000 terms
10 LET K = 0
20 LET S = 0
30 LET P = 0
40 LET K = K + 1
50 LET S = S + 1 / (K * K)
60 LET P = P + K ^ 0.5
70 IF K < 15000000 THEN GOTO 40
80 PRINTLN "K=", K
90 PRINTLN "S=", S
100 PRINTLN "P=", P
RUN

REM collatz_fused: collatz with the inner loop's test at its bottom, starting from 2 (1 takes no step)
10 LET M = 4503599627370496
20 LET T = 0
30 LET S = 2
40 LET N = S
60 LET H = N / 2
70 LET R = H + M - M
80 IF R = H THEN N = H ELSE N = 3 * N + 1
90 LET T = T + 1
100 IF N <> 1 THEN GOTO 60
110 LET S = S + 1
120 IF S < 165001 THEN GOTO 40
130 PRINTLN "S=", S
140 PRINTLN "T=", T
RUN

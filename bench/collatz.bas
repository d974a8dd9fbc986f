REM collatz: the total number of steps of the Collatz sequences from 1 to 165,000; N is even when N / 2 rounded to a whole number is N / 2
10 LET M = 4503599627370496
20 LET T = 0
30 LET S = 1
40 LET N = S
50 IF N = 1 THEN GOTO 110
60 LET H = N / 2
70 LET R = H + M - M
80 IF R = H THEN N = H ELSE N = 3 * N + 1
90 LET T = T + 1
100 GOTO 50
110 LET S = S + 1
120 IF S <= 165000 THEN GOTO 40
130 PRINTLN "S=", S
140 PRINTLN "T=", T
RUN

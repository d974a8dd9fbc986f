10 REM Monte Carlo pi: throw random points at the unit square; the share that lands inside the quarter circle is pi / 4
20 PRINTLN "Points   Inside   Estimate of pi"
30 LET N = 0
40 LET H = 0
50 LET C = 500
60 LET X = RAND
70 LET Y = RAND
80 IF X * X + Y * Y <= 1 THEN INC H
90 INC N
100 DEC C
110 IF C > 0 THEN GOTO 60
120 PREC 0
130 IF N < 1000 THEN PRINT " "
140 PRINT "  ", N, "   "
150 IF H < 1000 THEN PRINT " "
160 IF H < 100 THEN PRINT " "
170 PRINT "  ", H
180 PREC 4
190 PRINTLN "           ", 4 * H / N
200 IF N < 4000 THEN GOTO 50
210 LET E = 4 * H / N - 3.14159265
220 IF E < 0 THEN E = -E
230 PRINTLN
240 PRINTLN "Pi is about ", 4 * H / N, ", off by ", E, "."
250 END
RUN

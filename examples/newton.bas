10 REM Newton's square root: a guess X for the root of A gets better when replaced by the mean of X and A / X
20 REM Answer each question with a number; 0 stops
30 PRINTLN "Square roots by Newton's method. Enter 0 to stop."
40 LET A = 0
50 INPUT "Number? ", A
60 IF A = 0 THEN GOTO 310
70 PREC 6
80 IF A < 0 THEN GOTO 290
90 PRINTLN "Square root of ", A, ":"
100 LET X = A
110 IF X < 1 THEN X = 1
120 LET S = 0
130 LET Y = (X + A / X) / 2
140 INC S
150 LET D = X - Y
160 IF D < 0 THEN D = -D
170 LET X = Y
180 PREC 0
190 IF S < 10 THEN PRINT " "
200 PRINT "  step ", S, ": "
210 PREC 12
220 PRINTLN X
230 IF D > X * 0.000000000001 THEN GOTO 130
240 PRINTLN "  check: ", X, " * ", X, " = ", X * X
250 PRINTLN
260 GOTO 40
290 PRINTLN A, " has no real square root."
300 GOTO 40
310 PRINTLN "Goodbye."
320 END
RUN

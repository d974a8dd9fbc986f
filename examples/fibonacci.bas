10 REM Fibonacci table: each number is the sum of the two before it, and the ratio of neighbours closes in on the golden ratio
20 PRINTLN " n          F(n)   F(n) / F(n-1)"
30 PRINTLN "--  ------------   -------------"
40 LET A = 0
50 LET B = 1
60 LET N = 1
70 PREC 0
80 IF N < 10 THEN PRINT " "
90 PRINT N, "  "
100 LET V = B
110 LET W = 12
120 GOSUB 500
130 PRINT B
140 IF A > 0 THEN GOSUB 300
150 PRINTLN
160 LET C = A + B
170 LET A = B
180 LET B = C
190 INC N
200 IF N <= 40 THEN GOTO 70
210 PREC 11
220 PRINTLN "The golden ratio is   ", (1 + 5 ^ 0.5) / 2
230 END
300 REM Subroutine: print the ratio of the last two numbers
310 PREC 11
320 PRINT "   ", B / A
330 RETURN
500 REM Subroutine: print blanks so that the whole part of V fills W columns
510 LET D = 1
520 LET T = 10
530 IF V < T THEN GOTO 570
540 INC D
550 LET T = T * 10
560 GOTO 530
570 IF D >= W THEN RETURN
580 PRINT " "
590 INC D
600 GOTO 570
RUN

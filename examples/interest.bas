10 REM Compound interest: 1000 saved at 5% a year, with the interest added to the balance at the end of every year
20 LET P = 1000
30 LET R = 5
40 LET Y = 10
50 PREC 0
60 PRINTLN "Saving ", P, " at ", R, "% a year for ", Y, " years."
70 PRINTLN
80 PRINTLN "Year    Interest     Balance"
90 PRINTLN "----    --------     -------"
100 LET B = P
110 LET N = 1
120 LET I = B * R / 100
130 LET B = B + I
140 PREC 0
150 IF N < 10 THEN PRINT " "
160 PRINT "  ", N
170 PREC 2
180 LET V = I
190 LET W = 9
200 GOSUB 500
210 PRINT I
220 LET V = B
230 LET W = 9
240 GOSUB 500
250 PRINTLN B
260 INC N
270 IF N <= Y THEN GOTO 120
280 PRINTLN
290 PRINTLN "Interest earned:          ", B - P
300 PRINTLN "Simple interest would pay ", P * R / 100 * Y
310 PRINTLN "Compounded every month:   ", P * (1 + R / 1200) ^ (12 * Y) - P
320 REM How long until the money has doubled?
330 LET B = P
340 LET N = 0
350 LET B = B * (1 + R / 100)
360 INC N
370 IF B < 2 * P THEN GOTO 350
380 PREC 0
390 PRINTLN "The balance first doubles after ", N, " years."
400 END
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

10 REM Temperature conversion: Celsius to Fahrenheit (F = C * 9 / 5 + 32) and to Kelvin (K = C + 273.15)
20 PRINTLN "Celsius  Fahrenheit   Kelvin"
30 PRINTLN "-------  ----------   ------"
40 LET C = -40
50 PREC 0
60 LET V = C
70 LET W = 7
80 GOSUB 500
90 PRINT C
100 LET F = C * 9 / 5 + 32
110 PREC 1
120 LET V = F
130 LET W = 10
140 GOSUB 500
150 PRINT F
160 PREC 2
170 LET V = C + 273.15
180 LET W = 6
190 GOSUB 500
200 PRINT V
210 IF C = F THEN PRINT "   <- the same on both scales"
220 IF C = 0 THEN PRINT "   <- water freezes"
230 IF C = 100 THEN PRINT "   <- water boils"
240 PRINTLN
250 LET C = C + 10
260 IF C <= 100 THEN GOTO 50
270 END
500 REM Subroutine: print blanks so that the whole part of V, with its sign, fills W columns
510 LET D = 1
520 LET U = V
530 IF U >= 0 THEN GOTO 560
540 INC D
550 LET U = -U
560 LET T = 10
570 IF U < T THEN GOTO 610
580 INC D
590 LET T = T * 10
600 GOTO 570
610 IF D >= W THEN RETURN
620 PRINT " "
630 INC D
640 GOTO 610
RUN

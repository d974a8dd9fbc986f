10 REM Times table: every product of 1 to 9, laid out as a grid
20 PREC 0
30 PRINT "  x |"
40 LET J = 1
50 PRINT "  ", J
60 INC J
70 IF J <= 9 THEN GOTO 50
80 PRINTLN
90 PRINTLN "----+---------------------------"
100 LET I = 1
110 PRINT "  ", I, " |"
120 LET J = 1
130 LET P = I * J
140 IF P < 10 THEN PRINT "  " ELSE PRINT " "
150 PRINT P
160 INC J
170 IF J <= 9 THEN GOTO 130
180 PRINTLN
190 INC I
200 IF I <= 9 THEN GOTO 110
210 END
RUN

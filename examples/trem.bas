10 REM Self-modifying program: line 60 switches line 50 off and on again on every pass
20 PREC 0
30 LET I = 1
40 PRINTLN "Pass ", I, ":"
50 PRINTLN "  odd passes print this line"
60 TREM 50
70 PRINTLN "  every pass prints this line"
80 INC I
90 IF I <= 3 THEN GOTO 40
100 PRINTLN "After three passes line 50 is a comment again:"
110 LIST
120 END
RUN

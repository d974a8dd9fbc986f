10 REM print the first five squares
20 PREC 0
30 LET N = 1
40 PRINTLN N; "squared is"; N * N
50 INC N
60 IF N <= 5 THEN GOTO 40
RUN

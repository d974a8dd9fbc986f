REM bm3: Rugg/Feldman BM3, BM2 plus arithmetic on variables
400 LET K = 0
500 LET K = K + 1
510 LET A = K / K * K + K - K
600 IF K < 100000 THEN GOTO 500
700 PRINTLN "K=", K
710 PRINTLN "A=", A
800 END
RUN

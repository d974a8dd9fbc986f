1 REM bm4: Rugg/Feldman BM4, BM2 plus arithmetic on constants
400 LET K = 0
500 LET K = K + 1
510 LET A = K / 2 * 3 + 4 - 5
600 IF K < 100000 THEN GOTO 500
700 PRINT "K="; K
710 PRINT "A="; A
800 SYSTEM

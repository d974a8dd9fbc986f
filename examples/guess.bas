10 REM Guess the number: the computer picks a whole number from 1 to 100 and tells you whether each guess is too low or too high
20 REM Answer each question with a guess; 0 gives up
30 PREC 0
40 REM Pick S: RAND gives 0 to 1, and counting down R finds its whole part
50 LET R = RAND * 100
60 LET S = 1
70 IF R < 1 THEN GOTO 110
80 LET R = R - 1
90 INC S
100 GOTO 70
110 IF S > 100 THEN S = 100
120 LET T = 0
130 PRINTLN "I am thinking of a whole number from 1 to 100."
140 LET G = 0
150 INPUT "Your guess? ", G
160 IF G = 0 THEN GOTO 230
170 INC T
180 IF G < S THEN PRINTLN G, " is too low."
190 IF G > S THEN PRINTLN G, " is too high."
200 IF G <> S THEN GOTO 140
210 PRINTLN G, " is right! You found it in ", T, " guesses."
220 END
230 PRINTLN "You gave up. The number was ", S, "."
240 END
RUN

10 REM Countdown: from ten down to one with a short pause between, then liftoff
20 PREC 0
30 PRINTLN "Launch sequence started."
40 LET T = 10
50 PRINTLN "T minus ", T
60 SLEEP 100
70 DEC T
80 IF T > 0 THEN GOTO 50
90 PRINTLN "Liftoff!"
100 END
RUN

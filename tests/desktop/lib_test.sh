#!/bin/bash
# The desktop tests' own helpers: a test signals only the processes it started and that still run, never
# a PID the system has since given to another process (another test's X server, or a test program).
# usage: lib_test.sh
HERE=$(cd "$(dirname "$0")" && pwd)
source "$HERE/lib.sh"

alive() { kill -0 "$1" 2>/dev/null; }

# A remembered process that runs is signalled.
sleep 60 &
running=$!
remember "$running"
check "a process that runs is known" still_known "$running"
signal_known TERM "$running"
wait "$running" 2>/dev/null
check "and is signalled" eval '! alive $running'

# One that has ended is not: its PID is free, and the next process may get it.
sleep 60 &
ended=$!
remember "$ended"
kill -KILL "$ended"
wait "$ended" 2>/dev/null
check "a process that has ended is no longer known" eval '! still_known $ended'

# A PID that names another process now (it began at another time): the new process is left alone, at once
# and at the end.
sleep 60 &
other=$!
remember "$other"
STARTED[$other]=$((STARTED[$other] - 1)) # as the process that held the PID before it
check "a PID given to another process is not known" eval '! still_known $other'
signal_known TERM "$other"
sleep 0.2
check "and that process is not signalled" alive "$other"
cleanup_of_a_test() (cleanup)
cleanup_of_a_test
check "not even by the test's cleanup" alive "$other"
kill -KILL "$other"
wait "$other" 2>/dev/null
mkdir -p "$WORK" # the cleanup above removed it; the real one at the end removes it again
finish

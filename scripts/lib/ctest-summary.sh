# shellcheck shell=bash
# Sourced by the test scripts: reads the summary line that ctest ends its
# output with, "N% tests passed, F tests failed out of T" (the scripts that
# run tests of their own print one like it).

# ctest_summary <log>: sets summary_failed to F and summary_total to T from
# the last such line of log; fails when log holds none.
# shellcheck disable=SC2034 # the variables are the caller's to read
ctest_summary() {
  local line
  line=$(grep -E '[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$1" | tail -n 1)
  [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]] || return 1
  summary_failed=${BASH_REMATCH[1]}
  summary_total=${BASH_REMATCH[2]}
}

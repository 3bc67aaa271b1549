# Sourced by the benchmark scripts: the ratio of two commands' costs, run in
# turn pair by pair, as the machine may be shared.

# "median R (min A, max B) of N pairs" of MEASURE's figure of the first
# command over the second's, over COUNT pairs. MEASURE is the name of a
# function that runs the command it is given and prints one number; each
# command is one string, split into words.
paired_ratio() {
  local count=$1 measure=$2 first=$3 second=$4 r=() a b i
  for ((i = 0; i < count; i++)); do
    a=$($measure $first)
    b=$($measure $second)
    r+=("$(bc -l <<<"$a / $b")")
  done
  mapfile -t r < <(printf '%s\n' "${r[@]}" | sort -g)
  printf 'median %.3f (min %.3f, max %.3f) of %d pairs\n' "${r[$((${#r[@]} / 2))]}" "${r[0]}" "${r[-1]}" "${#r[@]}"
}

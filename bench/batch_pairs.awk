# Writes `count` seeded "CPU_MHZ BAUD_BD" pairs for the --batch benchmark: CPU frequencies in
# half MHz steps from 0.5 to 20, baud rates spread evenly on a log scale from 10 kBd to 1 MBd,
# which lists about 50 proposals per pair. bench/batch_pairs_42000.txt was written by
#   awk -v seed=20261215 -v count=42000 -f bench/batch_pairs.awk
# Park-Miller's minimal standard generator: every product stays below 2^46, exact in the
# doubles that any awk computes with, so the file is the same with every awk.
function next_random() {
    state = (state * 16807) % 2147483647
    return state / 2147483647
}
BEGIN {
    state = seed
    for (i = 0; i < count; i++) {
        cpu = (int(next_random() * 40) + 1) / 2
        baud = int(10 ^ (4 + 2 * next_random()))
        printf "%s %d\n", cpu, baud
    }
}

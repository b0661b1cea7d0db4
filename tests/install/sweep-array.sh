#!/usr/bin/env bash
# sweep-array.sh PROGRAM SOURCE: the shipped array script run as plain bash, once for each
# task as Slurm would, merges into the table one run of the same replicas writes, byte for
# byte; a task run again writes the same file.
set -euo pipefail
program=$1 source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

sweep=(--sweep snr=11:13:1 --bits 4000 --errors 40 --replicas 0:3 --seed 12)
tasks=11
for ((task = 1; task <= tasks; ++task)); do
  SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_TASK_COUNT=$tasks EYEDIAGRAM_SNAPSHOT=$program SWEEP_DIR=$tmp \
    bash "$source/scripts/sweep-array.sbatch" "${sweep[@]}" 2>>"$tmp/log" || fail "task $task failed"
done
files=("$tmp"/shard-*-of-$tasks.csv)
[ "${#files[@]}" = "$tasks" ] || fail "${#files[@]} files for $tasks tasks"
[ "$(basename "${files[0]}")" = "shard-01-of-11.csv" ] || fail "the first file is ${files[0]}"
"$program" --merge "${files[@]}" --out "$tmp/merged.csv" || fail "the merge failed"
"$program" "${sweep[@]}" --jobs 2 --out "$tmp/whole.csv" || fail "the one-machine run failed"
cmp "$tmp/merged.csv" "$tmp/whole.csv" || fail "the merged table differs from the one-machine run's"

cp "$tmp/shard-07-of-11.csv" "$tmp/before"
SLURM_ARRAY_TASK_ID=7 SLURM_ARRAY_TASK_COUNT=$tasks EYEDIAGRAM_SNAPSHOT=$program SWEEP_DIR=$tmp \
  bash "$source/scripts/sweep-array.sbatch" "${sweep[@]}" 2>>"$tmp/log" || fail "task 7 rerun failed"
cmp "$tmp/before" "$tmp/shard-07-of-11.csv" || fail "task 7 run again wrote another file"

# An array counted from 0 gives the same shards.
SLURM_ARRAY_TASK_ID=6 SLURM_ARRAY_TASK_MIN=0 SLURM_ARRAY_TASK_COUNT=$tasks EYEDIAGRAM_SNAPSHOT=$program \
  SWEEP_DIR=$tmp bash "$source/scripts/sweep-array.sbatch" "${sweep[@]}" 2>>"$tmp/log" || fail "task 6 of 0-10 failed"
cmp "$tmp/before" "$tmp/shard-07-of-11.csv" || fail "task 6 of an array from 0 is not shard 7"
exit $status

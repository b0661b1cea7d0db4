#!/bin/bash
# One shard of an eye-diagram sweep for each task of a Slurm array job:
#
#   sbatch --array=1-16 sweep-array.sbatch --sweep snr=10:14:1 --errors 100 --bits 100000000 --replicas 0:15
#   eyediagram-snapshot --merge shard-*-of-16.csv --out sweep.csv
#
# Every task runs the same sweep options with --shard TASK/COUNT and writes
# shard-TASK-of-COUNT.csv, TASK zero-padded to COUNT's width so that a glob lists the files
# in order. A task rerun writes the same file. Without Slurm, run it as plain bash with
# SLURM_ARRAY_TASK_ID and SLURM_ARRAY_TASK_COUNT set, once per task. An array counted from
# 0 (--array=0-15) is taken as well: the task's shard is counted from the array's first.
#
# EYEDIAGRAM_SNAPSHOT names the program (default: eyediagram-snapshot on the PATH);
# SWEEP_DIR the folder the files go to (default: the working folder).
#SBATCH --job-name=eyediagram-sweep
#SBATCH --cpus-per-task=1
#SBATCH --output=shard-%a.log
set -euo pipefail

task=${SLURM_ARRAY_TASK_ID:?SLURM_ARRAY_TASK_ID is not set: submit with sbatch --array=1-N, or set it}
count=${SLURM_ARRAY_TASK_COUNT:?SLURM_ARRAY_TASK_COUNT is not set: submit with sbatch --array=1-N, or set it}
first=${SLURM_ARRAY_TASK_MIN:-1}
shard=$((task - first + 1))
program=${EYEDIAGRAM_SNAPSHOT:-eyediagram-snapshot}
folder=${SWEEP_DIR:-.}

printf -v out '%s/shard-%0*d-of-%d.csv' "$folder" "${#count}" "$shard" "$count"
exec "$program" "$@" --shard "$shard/$count" --log --out "$out"

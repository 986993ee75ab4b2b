#!/usr/bin/env bash
# Starts or stops a one-node Slurm cluster on this machine, for tests of the
# batch scripts against a real scheduler:
#
#   bash scripts/local_slurm.sh start DIR
#   source DIR/env        # SLURM_CONF for sbatch, squeue, scancel, scontrol
#   sbatch ...
#   bash scripts/local_slurm.sh stop DIR
#
# DIR is a scratch folder (created when missing) that holds everything: a
# fresh munge key and munged, slurm.conf, the controller's state, the node's
# spool, the logs (DIR/log) and the daemons' process ids. Nothing outside DIR
# is written, no system service is used, and every daemon listens on
# 127.0.0.1 only. It runs as root (Debian: slurm-wlm and munge), with
# SlurmUser and SlurmdUser root, so jobs run as root too.
#
# The node is "localhost" with the machine's cores and most of its memory;
# LOCAL_SLURM_CPUS and LOCAL_SLURM_MEMORY (MiB) set them instead. The
# controller and node ports are the first free pair from 17817 and 17818 on,
# or LOCAL_SLURM_CTLD_PORT and LOCAL_SLURM_D_PORT. There is no accounting
# database, so sacct does not work: `scontrol show job` tells a job's state
# and exit code for MinJobAge (5 minutes) after it ends, and DIR/jobcomp.txt
# keeps one line for every job that ended.
#
# start returns once the node is idle, or fails with the logs' last lines.
# stop cancels the jobs left, ends the daemons that start started (by the
# process ids it recorded, never by name) and waits until they are gone; it
# is safe to call twice, after a failed start, or on a DIR never started.
set -euo pipefail

usage() {
  echo "usage: $0 start|stop DIR" >&2
  exit 2
}

(($# == 2)) || usage
action="$1"
dir="$2"
[[ -n "$dir" && ("$action" == start || "$action" == stop) ]] || usage
if [[ "$action" == stop && ! -d "$dir" ]]; then
  echo "local_slurm.sh: no cluster in $dir"
  exit 0
fi
mkdir -p -- "$dir"
dir="$(cd -- "$dir" && pwd)"

conf="$dir/slurm.conf"
pids="$dir/pids"
log="$dir/log"
munge_socket="$dir/munge/munge.socket.2"

say() {
  echo "local_slurm.sh: $*"
}

# A recorded process is ours while its start time is the one recorded: the
# kernel may give its id to another process once it has ended. A zombie has ended
# too; nothing here may reap it, since the daemons outlive the start that made
# them their parent.
is_ours() {
  local pid="$1" start_time="$2" stat fields
  stat="$(cat "/proc/$pid/stat" 2>/dev/null)" || return 1
  # The fields after the command name, which is in parentheses and may hold
  # blanks: the state first, the start time (field 22) twentieth.
  read -r -a fields <<< "${stat##*) }"
  [[ "${fields[0]}" != Z && "${fields[19]}" == "$start_time" ]]
}

start_time_of() {
  local stat fields
  stat="$(cat "/proc/$1/stat")"
  read -r -a fields <<< "${stat##*) }"
  echo "${fields[19]}"
}

# Starts a daemon in the foreground of a background process, so that its id
# is known here and not read from a pid file, which the daemons remove before
# they have exited. Its standard output and error go to DIR/log/NAME.out and
# it keeps nothing of the caller's terminal or pipes.
launch() {
  local name="$1"
  shift
  "$@" < /dev/null > "$log/$name.out" 2>&1 &
  local pid=$!
  echo "$name $pid $(start_time_of "$pid")" >> "$pids"
}

show_logs() {
  local file
  for file in "$log"/*; do
    [[ -f "$file" ]] || continue
    echo "---- last lines of $file" >&2
    tail -n 20 -- "$file" >&2
  done
}

# A port that nothing on this machine listens on: connecting fails.
port_free() {
  ! (exec 3<> "/dev/tcp/127.0.0.1/$1") 2> /dev/null
}

stop_cluster() {
  if [[ -f "$conf" && -f "$pids" ]] && is_running slurmctld; then
    # Batch jobs run under slurmstepd, which outlives slurmd by design: cancel
    # them while the controller can still reach the node.
    SLURM_CONF="$conf" timeout 10 scancel --quiet --user=root 2> /dev/null || true
    local tries=0
    while ((tries < 50)) &&
      [[ -n "$(SLURM_CONF="$conf" timeout 5 squeue -h -t running,completing -o %i 2> /dev/null)" ]]; do
      sleep 0.2
      tries=$((tries + 1))
    done
  fi
  [[ -f "$pids" ]] || return 0
  # The node first, then the controller, then munge, which both need to the
  # end.
  local name recorded pid start_time
  for name in slurmd slurmctld munged; do
    while read -r recorded pid start_time; do
      [[ "$recorded" == "$name" ]] || continue
      end_process "$name" "$pid" "$start_time"
    done < "$pids"
  done
  rm -f -- "$pids"
}

is_running() {
  local recorded pid start_time
  while read -r recorded pid start_time; do
    [[ "$recorded" == "$1" ]] && is_ours "$pid" "$start_time" && return 0
  done < "$pids"
  return 1
}

# SIGTERM, then up to 15 s for a clean exit, then SIGKILL.
end_process() {
  local name="$1" pid="$2" start_time="$3" tries=0
  is_ours "$pid" "$start_time" || return 0
  kill -TERM "$pid" 2> /dev/null || return 0
  while is_ours "$pid" "$start_time"; do
    if ((tries == 150)); then
      say "$name ($pid) did not end on SIGTERM; sending SIGKILL" >&2
      kill -KILL "$pid" 2> /dev/null || true
    fi
    if ((tries > 200)); then
      say "$name ($pid) is still there after SIGKILL" >&2
      return 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
}

write_conf() {
  local cpus memory
  cpus="${LOCAL_SLURM_CPUS:-$(nproc)}"
  # Nine tenths of the memory: a node that reports less than its RealMemory
  # is drained.
  memory="${LOCAL_SLURM_MEMORY:-$(awk '/^MemTotal:/ { print int($2 / 1024 * 0.9) }' /proc/meminfo)}"
  cat > "$conf" << EOF
# A one-node cluster on 127.0.0.1, written by scripts/local_slurm.sh.
ClusterName=local
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$d_port
# Without NoCtldInAddrAny the controller listens on every address.
CommunicationParameters=NoCtldInAddrAny,NoInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$munge_socket
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/run/slurmctld.pid
SlurmdPidFile=$dir/run/slurmd-%n.pid
SlurmctldLogFile=$log/slurmctld.log
SlurmdLogFile=$log/slurmd.log
SlurmctldDebug=info
SlurmdDebug=info
# No cgroups: processes are tracked through /proc, and tasks are not bound.
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SwitchType=switch/none
MpiDefault=none
MailProg=/bin/true
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/filetxt
JobCompLoc=$dir/jobcomp.txt
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
# Without a default a job without --mem would take the whole node's memory.
DefMemPerCPU=256
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=debug Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
}

pick_ports() {
  if [[ -n "${LOCAL_SLURM_CTLD_PORT:-}" || -n "${LOCAL_SLURM_D_PORT:-}" ]]; then
    ctld_port="${LOCAL_SLURM_CTLD_PORT:-17817}"
    d_port="${LOCAL_SLURM_D_PORT:-$((ctld_port + 1))}"
    return 0
  fi
  local base
  for ((base = 17817; base < 17917; base += 2)); do
    if port_free "$base" && port_free "$((base + 1))"; then
      ctld_port=$base
      d_port=$((base + 1))
      return 0
    fi
  done
  say "no free pair of ports from 17817 to 17916; set LOCAL_SLURM_CTLD_PORT and LOCAL_SLURM_D_PORT" >&2
  return 1
}

fail_start() {
  say "start failed: $*" >&2
  show_logs
  stop_cluster || true
  exit 1
}

start_cluster() {
  if [[ -f "$pids" ]] && { is_running munged || is_running slurmctld || is_running slurmd; }; then
    say "a cluster of $dir is running already; stop it first" >&2
    exit 1
  fi
  local program
  for program in munged mungekey slurmctld slurmd sinfo; do
    if ! command -v "$program" > /dev/null && [[ ! -x "/usr/sbin/$program" ]]; then
      say "$program is not installed (Debian: slurm-wlm and munge)" >&2
      exit 1
    fi
  done
  # The daemons live in /usr/sbin, which a non-login root shell may lack.
  PATH="$PATH:/usr/sbin:/sbin"

  # A fresh state every time: a job or node state left by an earlier run
  # would change what the next one sees.
  rm -rf -- "$dir/munge" "$dir/state" "$dir/spool" "$dir/run" "$log" "$pids" "$conf" \
    "$dir/env" "$dir/jobcomp.txt"
  mkdir -p -- "$dir/munge" "$dir/state" "$dir/spool" "$dir/run" "$log"
  : > "$pids"

  # munged checks that only root can write the folders on the way to its key
  # and socket, and clients must reach the socket.
  chmod 0755 -- "$dir/munge"
  mkdir -m 0700 -- "$dir/munge/key"
  mungekey --create --keyfile="$dir/munge/key/munge.key"
  launch munged munged --foreground --force --socket="$munge_socket" \
    --key-file="$dir/munge/key/munge.key" --pid-file="$dir/run/munged.pid" \
    --log-file="$log/munged.log" --seed-file="$dir/munge/munged.seed"
  local tries=0
  until [[ -S "$munge_socket" ]] && munge -n --socket="$munge_socket" |
    unmunge --socket="$munge_socket" > /dev/null 2>&1; do
    is_running munged || fail_start "munged ended"
    ((tries < 100)) || fail_start "munged did not answer on $munge_socket within 10 s"
    sleep 0.1
    tries=$((tries + 1))
  done

  pick_ports || fail_start "no ports"
  write_conf
  printf 'export SLURM_CONF=%q\n' "$conf" > "$dir/env"

  launch slurmctld slurmctld -D -f "$conf"
  launch slurmd slurmd -D -f "$conf" -N localhost

  # The node registers within a second or two; the whole wait is bounded.
  local state=""
  tries=0
  while true; do
    state="$(SLURM_CONF="$conf" timeout 5 sinfo -h -N -n localhost -o %T 2> /dev/null || true)"
    [[ "$state" == idle ]] && break
    is_running slurmctld || fail_start "slurmctld ended"
    is_running slurmd || fail_start "slurmd ended"
    ((tries < 60)) || fail_start "the node is not idle after 30 s (state: '${state:-none}')"
    sleep 0.5
    tries=$((tries + 1))
  done
  say "one-node cluster up in $dir (ports $ctld_port and $d_port); for its clients: source $dir/env"
}

case "$action" in
  start) start_cluster ;;
  stop)
    stop_cluster
    say "stopped the cluster of $dir"
    ;;
  *) usage ;;
esac

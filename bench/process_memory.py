"""Resident memory of a process as the kernel counts it, for the benchmarks that print it."""

from __future__ import annotations


def rss_mib(pid: int) -> float:
    """VmRSS of /proc/<pid>/status in MiB; 0 once the process has gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0

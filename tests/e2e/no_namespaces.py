"""Runs a program where no new namespace can be made, as in a container whose seccomp profile
forbids them: clone and unshare with a namespace flag fail with EPERM (clone3, whose flags a
filter cannot read, fails with ENOSYS so that the C library falls back to clone).

    python3 no_namespaces.py <program> [arguments...]
"""

import ctypes
import os
import platform
import struct
import sys

AUDIT_ARCH_X86_64 = 0xC000003E
SYS_CLONE, SYS_UNSHARE, SYS_CLONE3 = 56, 272, 435
NAMESPACE_FLAGS = 0x7E020000  # CLONE_NEWNS, NEWCGROUP, NEWUTS, NEWIPC, NEWUSER, NEWPID, NEWNET
ALLOW = 0x7FFF0000
ERRNO = 0x00050000
EPERM, ENOSYS = 1, 38
LOAD, JEQ, JSET, RET = 0x20, 0x15, 0x45, 0x06


def filter_program() -> bytes:
    def op(code, jt, jf, k):
        return struct.pack("=HBBI", code, jt, jf, k)
    return b"".join([
        op(LOAD, 0, 0, 4),                          # 0 the architecture
        op(JEQ, 1, 0, AUDIT_ARCH_X86_64),           # 1
        op(RET, 0, 0, ALLOW),                       # 2 another architecture: not ours to judge
        op(LOAD, 0, 0, 0),                          # 3 the call's number
        op(JEQ, 6, 0, SYS_CLONE3),                  # 4 -> 11
        op(JEQ, 4, 0, SYS_UNSHARE),                 # 5 -> 10
        op(JEQ, 0, 2, SYS_CLONE),                   # 6 -> 7, else -> 9
        op(LOAD, 0, 0, 16),                         # 7 clone's flags (the low half of args[0])
        op(JSET, 1, 0, NAMESPACE_FLAGS),            # 8 -> 10
        op(RET, 0, 0, ALLOW),                       # 9
        op(RET, 0, 0, ERRNO | EPERM),               # 10
        op(RET, 0, 0, ERRNO | ENOSYS),              # 11
    ])


def main() -> None:
    if platform.machine() != "x86_64":
        sys.exit("no_namespaces.py knows the system calls of x86_64 only")
    libc = ctypes.CDLL(None, use_errno=True)
    program = filter_program()
    buffer = ctypes.create_string_buffer(program)
    fprog = struct.pack("=HxxxxxxQ", len(program) // 8, ctypes.addressof(buffer))
    fprog_buffer = ctypes.create_string_buffer(fprog)
    PR_SET_NO_NEW_PRIVS, PR_SET_SECCOMP, SECCOMP_MODE_FILTER = 38, 22, 2
    if libc.prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0:
        sys.exit(f"prctl(PR_SET_NO_NEW_PRIVS): {os.strerror(ctypes.get_errno())}")
    if libc.prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, fprog_buffer, 0, 0) != 0:
        sys.exit(f"prctl(PR_SET_SECCOMP): {os.strerror(ctypes.get_errno())}")
    os.execv(sys.argv[1], sys.argv[1:])


if __name__ == "__main__":
    main()

#include "WorkerEntry.h"

// The entry leaves the stack as it found it before the jump, so that the
// system's thread start is the caller NtSetEvent returns to. The exit code is
// NtSetEvent's status: 0.
asm(R"(
        .text
        .p2align 4
        .globl  PlotraWorkerEntry
        .def    PlotraWorkerEntry; .scl 2; .type 32; .endef
        .seh_proc PlotraWorkerEntry
PlotraWorkerEntry:
        subq    $40, %rsp
        .seh_stackalloc 40
        .seh_endprologue
        call    PlotraWorkerBody
        addq    $40, %rsp
        testq   %rax, %rax
        jz      1f
        movq    %rax, %rcx
        xorl    %edx, %edx
        jmp     *__imp_NtSetEvent(%rip)
1:
        xorl    %eax, %eax
        ret
        .seh_endproc
)");

// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// From the BIOS to C++: the boot sector, which the BIOS loads at 0x7C00
// from the first sector of the disk, reads the rest of the image after
// it, maps the first GiB to itself, and enters 64-bit mode; there the
// SSE, AVX and AVX-512 state is enabled and imageMain called. Also the
// stubs the interrupt table points to, which hand each exception to
// trap() in runtime.cpp.

// Where the page tables go: free low memory, which the boot sector can
// reach in real mode, below the stack it starts with.
.set pml4, 0x1000
.set pdpt, 0x2000
.set pd, 0x3000

.set codeSelector, 0x08
.set dataSelector, 0x10

// What the emulator takes from the image: port 0xE9 prints a character,
// and the string "Shutdown" at port 0x8900 ends the emulation.
.set consolePort, 0xE9
.set shutdownPort, 0x8900

    .code16
    .section .boot, "ax"
    .globl boot
boot:
    cli
    xor %ax, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    mov $0x7C00, %sp
    cld
    ljmp $0, $1f
1:
    // The rest of the image, 64 sectors a read, by the BIOS's LBA call;
    // DL still names the boot disk.
    mov $imageSectors - 1, %cx
2:
    mov $64, %ax
    cmp %ax, %cx
    jae 3f
    mov %cx, %ax
3:
    mov %ax, dapCount
    push %cx
    push %dx
    mov $dap, %si
    mov $0x42, %ah
    int $0x13
    pop %dx
    pop %cx
    jc diskError
    mov dapCount, %ax
    sub %ax, %cx
    add %ax, dapSector
    shl $5, %ax
    add %ax, dapSegment
    test %cx, %cx
    jnz 2b

    // Address line 20 on, by the fast gate.
    in $0x92, %al
    or $2, %al
    and $0xFE, %al
    out %al, $0x92

    // The first GiB mapped to itself in 2 MiB pages.
    mov $pml4, %di
    mov $3 * 1024, %cx
    xor %eax, %eax
    rep stosl
    movl $pdpt | 3, pml4
    movl $pd | 3, pdpt
    mov $pd, %di
    mov $0x83, %eax
    mov $512, %cx
4:
    mov %eax, (%di)
    add $0x200000, %eax
    add $8, %di
    loop 4b

    // Straight from real mode into long mode: PAE and the SSE state
    // (OSFXSR, OSXMMEXCPT) in CR4, the tables in CR3, LME in EFER, then
    // paging, protection, MP and NE in CR0 at once, and a far jump into
    // the 64-bit code segment.
    lgdt gdtDescriptor
    mov $0x620, %eax
    mov %eax, %cr4
    mov $pml4, %eax
    mov %eax, %cr3
    mov $0xC0000080, %ecx
    rdmsr
    or $0x100, %eax
    wrmsr
    mov $0x80000033, %eax
    mov %eax, %cr0
    ljmpl $codeSelector, $longMode

diskError:
    mov $diskErrorText, %si
    mov $consolePort, %dx
    call puts16
    mov $shutdownText, %si
    mov $shutdownPort, %dx
    call puts16
5:
    hlt
    jmp 5b

// The string at SI, to port DX.
puts16:
    lodsb
    test %al, %al
    jz 6f
    out %al, %dx
    jmp puts16
6:
    ret

diskErrorText:
    .asciz "\nFAIL: the BIOS could not read the image\n"
shutdownText:
    .asciz "Shutdown"

    .balign 8
gdt:
    .quad 0
    .quad 0x00AF9A000000FFFF // code, 64-bit
    .quad 0x00CF92000000FFFF // data
gdtEnd:
gdtDescriptor:
    .word gdtEnd - gdt - 1
    .long gdt

// The BIOS's disk address packet: its size, the count of sectors, the
// buffer (offset, segment) and the first sector. The image follows the
// boot sector in memory as on the disk.
dap:
    .byte 16, 0
dapCount:
    .word 0
    .word 0
dapSegment:
    .word 0x07E0
dapSector:
    .quad 1

    .org 510
    .byte 0x55, 0xAA

    .code64
    .text
longMode:
    mov $dataSelector, %ax
    mov %ax, %ds
    mov %ax, %es
    mov %ax, %ss
    xor %eax, %eax
    mov %ax, %fs
    mov %ax, %gs
    lea stackTop(%rip), %rsp

    lea bssStart(%rip), %rdi
    lea bssEnd(%rip), %rcx
    sub %rdi, %rcx
    xor %eax, %eax
    rep stosb

    // XSAVE's state, where the CPU has it: XCR0 gets the x87, SSE, AVX,
    // opmask and both ZMM parts, as many as the CPU holds.
    mov $1, %eax
    cpuid
    bt $26, %ecx
    jnc 7f
    mov %cr4, %rax
    or $0x40000, %rax
    mov %rax, %cr4
    mov $0xD, %eax
    xor %ecx, %ecx
    cpuid
    and $0xE7, %eax
    xor %edx, %edx
    xor %ecx, %ecx
    xsetbv
7:
    fninit
    call imageMain
8:
    cli
    hlt
    jmp 8b

// One stub per exception vector: each pushes a zero where the CPU pushes
// no error code, then the vector, so that trap() finds one frame.
.macro trapStub vector
trapStub\vector:
    .if !(\vector == 8 || (\vector >= 10 && \vector <= 14) || \vector == 17 || \vector == 21 || \vector == 29 || \vector == 30)
    push $0
    .endif
    push $\vector
    jmp trapEntry
.endm

.irp vector, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
    trapStub \vector
.endr

trapEntry:
    mov %rsp, %rdi
    and $-16, %rsp
    call trap
9:
    cli
    hlt
    jmp 9b

    .section .rodata
    .balign 8
    .globl trapStubs
trapStubs:
.irp vector, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
    .quad trapStub\vector
.endr

    .section .bss
    .balign 64
    .space 64 * 1024
stackTop:

    .section .note.GNU-stack, "", @progbits

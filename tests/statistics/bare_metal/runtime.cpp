// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 the statistika authors

// The image's C++ side of the machine: output to the emulator's console,
// the exceptions' table and their report, paging, the few functions the
// compiler and the C library's headers may call, and imageMain, which
// boot.S calls in 64-bit mode.

#include "runtime.hpp"

#include <cstddef>
#include <cstdint>

// From boot.S and image.ld.
using Constructor = void (*)();
// installTraps reads one handler address per exception from here, so the table needs at least
// exceptionCount entries, in vector order.
extern "C" const std::uint64_t trapStubs[];
extern "C" const Constructor initArrayStart[];
extern "C" const Constructor initArrayEnd[];

namespace {

constexpr unsigned short consolePort = 0xE9;
constexpr unsigned short shutdownPort = 0x8900;
// Selector 8 is the second descriptor of the GDT at ring 0. It has to be the 64-bit code segment,
// as the CPU loads it on every exception.
constexpr unsigned short codeSelector = 0x08;

void out(unsigned short port, char c)
{
    asm volatile("outb %0, %1" : : "a"(c), "Nd"(port));
}

// The stack trapEntry in boot.S hands over: its push, then the CPU's.
struct TrapFrame {
    // The fields run from the lowest address up, so the value pushed last comes first. Their order
    // can change only together with the pushes.
    std::uint64_t vector;
    std::uint64_t error;
    std::uint64_t rip;
    std::uint64_t cs;
    std::uint64_t rflags;
    std::uint64_t rsp;
    std::uint64_t ss;
};

// An IDT entry as the CPU reads it in 64-bit mode, with the handler's address split into 16, 16
// and 32 bits.
struct Gate {
    std::uint16_t offsetLow;
    std::uint16_t selector;
    std::uint8_t stack;
    std::uint8_t type;
    std::uint16_t offsetMiddle;
    std::uint32_t offsetHigh;
    std::uint32_t reserved;
};
static_assert(sizeof(Gate) == 16);

constexpr int exceptionCount = 32;
alignas(16) Gate gates[exceptionCount];

// Packed because lidt reads the base right after the two-byte limit; with natural alignment, six
// bytes of padding would come between them.
struct __attribute__((packed)) TableRegister {
    std::uint16_t limit;
    std::uint64_t base;
};

const char* const exceptionNames[exceptionCount] = {
    "divide error",
    "debug",
    "NMI",
    "breakpoint",
    "overflow",
    "bound range",
    "invalid opcode",
    "device not available",
    "double fault",
    "coprocessor overrun",
    "invalid TSS",
    "segment not present",
    "stack fault",
    "general protection",
    "page fault",
    "reserved",
    "x87 error",
    "alignment check",
    "machine check",
    "SIMD floating-point exception",
    "virtualization",
    "control protection",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "reserved",
    "security",
    "reserved",
};

void installTraps()
{
    for (int i = 0; i < exceptionCount; i++) {
        const std::uint64_t at = trapStubs[i];
        // A handler at 0x101234, for example, gives offsetLow 0x1234, offsetMiddle 0x10 and
        // offsetHigh 0.
        gates[i] = Gate{
            .offsetLow = static_cast<std::uint16_t>(at),
            .selector = codeSelector,
            .stack = 0,
            .type = 0x8E, // present, ring 0, interrupt gate
            .offsetMiddle = static_cast<std::uint16_t>(at >> 16),
            .offsetHigh = static_cast<std::uint32_t>(at >> 32),
            .reserved = 0,
        };
    }
    // The limit is the offset of the table's last byte, 32 * 16 - 1 = 511. This operand may be a
    // local, since lidt copies it into a register, but gates must outlive the call: the CPU reads
    // it at each exception.
    const TableRegister idt{sizeof gates - 1, reinterpret_cast<std::uint64_t>(gates)};
    asm volatile("lidt %0" : : "m"(idt));
}

// Page tables split from boot.S's 2 MiB pages, as unmapPage needs them.
constexpr int pageTableCount = 4;
// Page-aligned because an entry holds only bits 12 and up of a table's address; the low bits are
// flags.
alignas(4096) std::uint64_t pageTables[pageTableCount][512];
int pageTablesUsed = 0;

constexpr std::uint64_t present = 1;
constexpr std::uint64_t writable = 2;
constexpr std::uint64_t large = 0x80;
constexpr std::uint64_t addressBits = 0x000F'FFFF'FFFF'F000;

std::uint64_t* tableAt(std::uint64_t entry)
{
    // Uses the physical address in the entry directly as a pointer, so the page tables must lie
    // where virtual and physical addresses are equal.
    return reinterpret_cast<std::uint64_t*>(entry & addressBits);
}

struct Cpuid {
    unsigned eax, ebx, ecx, edx;
};

Cpuid cpuid(unsigned leaf)
{
    Cpuid r{};
    // Leaf 7 also selects by ecx, so it is set to 0 for the first subleaf.
    asm("cpuid" : "=a"(r.eax), "=b"(r.ebx), "=c"(r.ecx), "=d"(r.edx) : "a"(leaf), "c"(0));
    return r;
}

// What the emulated CPU offers of what the wide targets ask for, so that
// the log says which of them it can run.
void describeCpu()
{
    using image::print;
    const Cpuid leaf1 = cpuid(1);
    const Cpuid leaf7 = cpuid(7);
    const struct {
        const char* name;
        unsigned bits;
        int bit;
    } features[] = {
        {"avx2", leaf7.ebx, 5},      {"avx512f", leaf7.ebx, 16},  {"avx512dq", leaf7.ebx, 17},
        {"avx512bw", leaf7.ebx, 30}, {"avx512vl", leaf7.ebx, 31}, {"avx512vbmi2", leaf7.ecx, 6},
    };
    print("CPU:");
    for (const auto& f : features) {
        if (((f.bits >> f.bit) & 1U) != 0) {
            print(" ");
            print(f.name);
        }
    }
    // This bit says that XSAVE has been enabled in CR4; without it, xgetbv raises an invalid
    // opcode exception. XCR0 then shows which register states are switched on, which the feature
    // bits alone do not tell.
    if (((leaf1.ecx >> 27) & 1U) != 0) {
        unsigned low = 0;
        unsigned high = 0;
        asm("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        print(", XCR0 ");
        image::printHex(low | static_cast<unsigned long long>(high) << 32);
    }
    print("\n");
}

} // namespace

namespace image {

void (*describeWork)() = nullptr;

void print(const char* text)
{
    while (*text != '\0') {
        out(consolePort, *text++);
    }
}

void print(long long number)
{
    char digits[24];
    int n = 0;
    // Negated as unsigned, since the lowest long long has no positive counterpart. The 20 digits a
    // 64-bit magnitude can have fit in the buffer, and the sign is printed apart.
    unsigned long long magnitude = number < 0 ? 0ULL - static_cast<unsigned long long>(number)
                                              : static_cast<unsigned long long>(number);
    // The body runs at least once, so 0 prints as "0". Digits come out lowest first, 507 as 7, 0,
    // 5, and are printed from the back.
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0) {
        out(consolePort, '-');
    }
    while (n > 0) {
        out(consolePort, digits[--n]);
    }
}

void printHex(unsigned long long number)
{
    print("0x");
    int shift = 60;
    // Skips leading zeros but stops at the last digit, so 0 prints as 0x0; 0x1a0 starts at shift
    // 8.
    while (shift > 0 && (number >> shift) == 0) {
        shift -= 4;
    }
    for (; shift >= 0; shift -= 4) {
        out(consolePort, "0123456789abcdef"[(number >> shift) & 0xF]);
    }
}

void shutdown()
{
    for (const char* c = "Shutdown"; *c != '\0'; c++) {
        out(shutdownPort, *c);
    }
    // Keeps the promise not to return should the emulator run on; the loop halts again if a
    // non-maskable interrupt wakes the CPU.
    for (;;) {
        asm volatile("cli; hlt");
    }
}

void unmapPage(const void* page)
{
    const auto at = reinterpret_cast<std::uint64_t>(page);
    std::uint64_t cr3 = 0;
    asm volatile("mov %%cr3, %0" : "=r"(cr3));
    // Each level takes nine bits of the address as its index. The walk relies on the entries of
    // the two upper levels being present and pointing to tables.
    std::uint64_t* const pdpt = tableAt(tableAt(cr3)[(at >> 39) & 511]);
    std::uint64_t* const pd = tableAt(pdpt[(at >> 30) & 511]);
    std::uint64_t& big = pd[(at >> 21) & 511];
    // Only the first page unmapped within a 2 MiB region takes a table; later ones there find the
    // region already split.
    if ((big & large) != 0) {
        if (pageTablesUsed == pageTableCount) {
            print("\nFAIL: no page table left to unmap a page\n");
            shutdown();
        }
        std::uint64_t* const table = pageTables[pageTablesUsed++];
        const std::uint64_t base = big & addressBits;
        for (std::uint64_t i = 0; i < 512; i++) {
            // Maps the same memory as before: with base 0x200000, entry 3 maps 0x203000. The table
            // is filled before the directory points to it, as the running code or its stack may
            // lie in this region.
            table[i] = (base + i * 4096) | present | writable;
        }
        big = reinterpret_cast<std::uint64_t>(table) | present | writable;
    }
    tableAt(big)[(at >> 12) & 511] = 0;
    // Writing CR3 back flushes the cached translations, without which an access could still
    // succeed through the old one. The memory clobber keeps the table writes ahead of it.
    asm volatile("mov %0, %%cr3" : : "r"(cr3) : "memory");
}

} // namespace image

extern "C" {

// Never returns: reports the exception and what was being done, and ends
// the run.
[[noreturn]] void trap(const TrapFrame* frame)
{
    using image::print;
    using image::printHex;
    print("\nFAIL: ");
    print(frame->vector < exceptionCount ? exceptionNames[frame->vector] : "exception");
    print(" (vector ");
    print(static_cast<long long>(frame->vector));
    print(", error code ");
    printHex(frame->error);
    print(") at ");
    printHex(frame->rip);
    // For a page fault, CR2 holds the address accessed. In the error code, bit 4 marks an
    // instruction fetch and bit 1 a write; with neither set it is reported as a read.
    if (frame->vector == 14) {
        std::uint64_t address = 0;
        asm volatile("mov %%cr2, %0" : "=r"(address));
        print((frame->error & 0x10) != 0 ? ", executing "
              : (frame->error & 2) != 0  ? ", writing "
                                         : ", reading ");
        printHex(address);
    }
    print("\n");
    if (image::describeWork != nullptr) {
        image::describeWork();
    }
    image::shutdown();
}

// What the compiler may call for a copy or a fill of its own.
void* memcpy(void* to, const void* from, std::size_t n)
{
    // rep movsb advances the pointer, so the start is kept for the return value. Written as a
    // plain loop, the copy could be compiled into a call to memcpy itself.
    void* const result = to;
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(n) : : "memory");
    return result;
}

void* memset(void* to, int value, std::size_t n)
{
    void* const result = to;
    asm volatile("rep stosb" : "+D"(to), "+c"(n) : "a"(value) : "memory");
    return result;
}

// An assert of the library's, where the build keeps them.
[[noreturn]] void __assert_fail(const char* assertion, const char* file, unsigned line,
                                const char* function)
{
    using image::print;
    print("\nFAIL: assertion ");
    print(assertion);
    print(" failed in ");
    print(function);
    print(", ");
    print(file);
    print(":");
    print(static_cast<long long>(line));
    print("\n");
    if (image::describeWork != nullptr) {
        image::describeWork();
    }
    image::shutdown();
}

[[noreturn]] void imageMain()
{
    // The traps come first, so that a fault in any later step is reported.
    installTraps();
    describeCpu();
    // Page 0 unmapped, so that a null pointer faults.
    image::unmapPage(nullptr);
    // The constructors run before the checks, which may use globals initialized at run time.
    for (const Constructor* c = initArrayStart; c != initArrayEnd; c++) {
        (*c)();
    }
    // The verdict goes out only as text, since shutdown takes no status.
    image::print(runChecks() ? "bare-metal checks: PASS\n" : "bare-metal checks: FAIL\n");
    image::shutdown();
}

} // extern "C"

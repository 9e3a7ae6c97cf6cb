/* SPDX-License-Identifier: MIT */
/* SPDX-FileCopyrightText: 2026 the statistika authors */

/* The image's layout: the boot sector where the BIOS loads it, the code
   and data after it, as they lie on the disk, and the zeroed data from
   1 MiB on, which the image does not hold. */

ENTRY(boot)

/* Only so that the linker knows what each part is for: all memory is
   mapped for reading, writing and executing. */
PHDRS
{
    code PT_LOAD FLAGS(5);
    rodata PT_LOAD FLAGS(4);
    data PT_LOAD FLAGS(6);
    bss PT_LOAD FLAGS(6);
}

SECTIONS
{
    . = 0x7C00;
    .boot : { KEEP(*(.boot)) } :code
    .text : { *(.text .text.*) } :code
    .rodata : { *(.rodata .rodata.*) } :rodata
    .init_array : {
        initArrayStart = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        initArrayEnd = .;
    } :data
    .data : { *(.data .data.*) } :data
    imageEnd = .;
    imageSectors = (imageEnd - 0x7C00 + 511) / 512;
    /* diskBytes, the size of the emulator's disk, comes from the link's
       command line. The boot sector reads the image below the BIOS's data
       at 0x9FC00. */
    ASSERT(imageEnd - 0x7C00 <= diskBytes, "the image does not fit its disk")
    ASSERT(imageEnd <= 0x9FC00, "the image does not fit below the BIOS's data")
    /* Zeros to the end of the disk, which the emulator wants whole. */
    . = 0x7C00 + diskBytes - 1;
    .pad : { BYTE(0) } :data

    . = 0x100000;
    .bss (NOLOAD) : {
        bssStart = .;
        *(.bss .bss.*)
        *(COMMON)
        bssEnd = .;
    } :bss

    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array*) }
}

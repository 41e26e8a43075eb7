#pragma once

// This process's resident memory, for tests and benchmarks that bound what
// a step may take: the peak is reset before the step and read after it.

#include <QtGlobal>

// Whether resident memory says what the code holds: AddressSanitizer keeps
// freed blocks in quarantine (up to 256 MiB), so there it does not.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeasurable = false;
#else
constexpr bool kResidentMemoryMeasurable = true;
#endif

// Gives the heap's free pages back to the system, so that a figure taken
// next counts what is held, not what an earlier step left free.
void ReturnFreeHeapPages();
// The resident memory now, after the peak is reset to it (KiB).
qint64 ResetPeakMemoryKiB();
// The peak resident memory since the last reset (KiB).
qint64 PeakMemoryKiB();

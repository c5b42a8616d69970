// The clock the benchmarks' core runs at, so that their times can be given in its cycles: the
// timestamp counter ticks at a fixed rate, which boost and power states leave behind.
#pragma once

namespace Bench
{
	// Gigahertz, from a chain of dependent integer adds (one cycle each on every x86-64 core):
	// 16 adds per loop turn, the loop's own count and branch running beside them, 2 × 10⁷ adds a
	// round timed by the steady clock, the fastest of 20 rounds. NaN off x86-64.
	double EstimateCoreGigahertz();
}

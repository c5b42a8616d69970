/*
 * Divides a known count of one-cycle adds by the nanoseconds they took: adds per nanosecond are
 * gigahertz.
 */
#include "CoreClock.h"

#include <chrono>
#include <cmath>
#include <cstdint>

namespace Bench
{
	double EstimateCoreGigahertz()
	{
#if defined(__x86_64__)
		constexpr int64_t Turns = 1250000; // 2 × 10⁷ adds, 5 ms
		constexpr int Rounds = 20;
		double Best = 0.0;
		for (int Round = 0; Round < Rounds; ++Round)
		{
			int64_t Sum = 0;
			const auto Start = std::chrono::steady_clock::now();
			// Sum is not read afterwards, so volatile keeps the adds from being dropped. The count
			// drops before it is tested, so Turns must be at least 1.
			asm volatile("mov %1, %%rcx\n\t"
						 "1:\n\t"
						 "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
						 "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
						 "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
						 "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
						 "dec %%rcx\n\t"
						 "jnz 1b"
				: "+r"(Sum)
				: "r"(Turns)
				: "rcx", "cc");
			const double Nanoseconds =
				std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - Start).count();
			// 2 × 10⁷ adds in 5 × 10⁶ ns give 4 GHz.
			const double Gigahertz = static_cast<double>(Turns * 16) / Nanoseconds;
			// Interruptions only lengthen a round, so the highest rate is the least disturbed.
			Best = Gigahertz > Best ? Gigahertz : Best;
		}
		return Best;
#else
		// NaN carries into the table's cycles per frame, which then show no false number.
		return NAN;
#endif
	}
}

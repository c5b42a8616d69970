/*
 * Filters interleaved ambisonic samples in place through cascaded near-field sections chosen by
 * each channel's degree. Set designs every degree first, then spreads the coefficients into a
 * table that Process passes to the FilterLanes kernel. State goes with it and carries the filter
 * memory from one block to the next until Reset or a change of layout clears it.
 */
#include "AmbisonicsNearField.h"

#include "AmbisonicsFormat.h"
#include "Kernels/KernelLevel.h"
#include "Kernels/KernelTable.h"
#include "Assertions/AssertionMacros.h"

#include <cstring>

namespace SoundFieldRendering
{
	bool FAmbisonicsNearFieldFilter::Set(int32 Order, double SourceDistance, double ReferenceRadius, double SampleRate)
	{
		FNearFieldSections Degrees[MaxAmbisonicOrder + 1];
		bool bValid = Order >= 0 && Order <= MaxAmbisonicOrder;
		for (int32 Degree = 0; bValid && Degree <= Order; ++Degree)
		{
			bValid = DesignNearFieldSections(Degree, SourceDistance, ReferenceRadius, SampleRate, Degrees[Degree]);
		}
		// A rejected call returns before any member is written, so the previous coefficients and
		// filter memory stay in use.
		if (!VY_CHECKF(bValid, "NearField.Set(Order, SourceDistance, ReferenceRadius, SampleRate): %d, %g, %g, %g",
				Order, SourceDistance, ReferenceRadius, SampleRate))
		{
			return false;
		}
		const int32 NewChannels = NumChannelsOfOrder(Order);
		// The highest degree needs the most sections: order 3 has one real root and one complex
		// pair, so 2.
		const int32 NewSections = Degrees[Order].NumSections;
		// A new distance, radius or rate at the same order keeps the filter memory running.
		if (NewChannels != NumChannels || NewSections != NumSections)
		{
			std::memset(State, 0, sizeof(State));
		}
		NumChannels = NewChannels;
		NumSections = NewSections;
		for (int32 Channel = 0; Channel < NumChannels; ++Channel)
		{
			const int32 Degree = DegreeOfChannel(Channel);
			for (int32 Section = 0; Section < NumSections; ++Section)
			{
				// Degrees with fewer sections run identity ones after theirs.
				const FFilterSection Coefficients =
					Section < Degrees[Degree].NumSections ? Degrees[Degree].Sections[Section] : FFilterSection{};
				// Each section owns five rows of MaxChannels floats: A1 of section 1, channel 2
				// lies at (5 + 3) * MaxChannels + 2.
				float* Row = this->Coefficients + Section * 5 * MaxChannels;
				Row[0 * MaxChannels + Channel] = Coefficients.B0;
				Row[1 * MaxChannels + Channel] = Coefficients.B1;
				Row[2 * MaxChannels + Channel] = Coefficients.B2;
				Row[3 * MaxChannels + Channel] = Coefficients.A1;
				Row[4 * MaxChannels + Channel] = Coefficients.A2;
			}
		}
		return true;
	}

	void FAmbisonicsNearFieldFilter::Process(float* Samples, int32 NumFrames)
	{
		if (NumSections > 0 && NumFrames > 0)
		{
			GetKernels().FilterLanes(NumFrames, NumChannels, MaxChannels, NumSections, Coefficients, State, Samples,
				NumChannels, Samples, NumChannels);
		}
	}

	void FAmbisonicsNearFieldFilter::Reset()
	{
		std::memset(State, 0, sizeof(State));
	}
}

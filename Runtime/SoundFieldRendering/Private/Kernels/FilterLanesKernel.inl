// Cascades of filter sections run side by side: lane j of every frame through its own sections
// (the near-field filters of a soundfield's channels, the air and near-field filters of many
// sources). Vectorised across lanes, frame after frame; each lane's arithmetic is that of the
// plain loop, in single precision, nothing fused:
//   y = b0·x + s1;  s1 ← (b1·x − a1·y) + s2;  s2 ← b2·x − a2·y;  x ← y for the next section.

// Lanes Lane … Lane + width − 1 of V (a vector type, or float for one lane) through NumSections.
template <typename V, int32 NumSections>
SFR_KERNEL_INLINE void FilterLaneGroup(int32 NumFrames, int32 Lane, int32 LaneStride, const float* Coefficients,
	float* State, const float* In, int64 InStride, float* Out, int64 OutStride)
{
	V B0[NumSections], B1[NumSections], B2[NumSections], A1[NumSections], A2[NumSections];
	V S1[NumSections], S2[NumSections];
#pragma GCC unroll 4
	for (int32 Section = 0; Section < NumSections; ++Section)
	{
		const float* Row = Coefficients + static_cast<int64>(Section) * 5 * LaneStride + Lane;
		B0[Section] = LoadVector<V>(Row);
		B1[Section] = LoadVector<V>(Row + LaneStride);
		B2[Section] = LoadVector<V>(Row + 2 * LaneStride);
		A1[Section] = LoadVector<V>(Row + 3 * LaneStride);
		A2[Section] = LoadVector<V>(Row + 4 * LaneStride);
		const float* States = State + static_cast<int64>(Section) * 2 * LaneStride + Lane;
		S1[Section] = LoadVector<V>(States);
		S2[Section] = LoadVector<V>(States + LaneStride);
	}
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
		V X = LoadVector<V>(In + Frame * InStride + Lane);
#pragma GCC unroll 4
		for (int32 Section = 0; Section < NumSections; ++Section)
		{
			const V Y = B0[Section] * X + S1[Section];
			S1[Section] = (B1[Section] * X - A1[Section] * Y) + S2[Section];
			S2[Section] = B2[Section] * X - A2[Section] * Y;
			X = Y;
		}
		StoreVector(Out + Frame * OutStride + Lane, X);
	}
#pragma GCC unroll 4
	for (int32 Section = 0; Section < NumSections; ++Section)
	{
		float* States = State + static_cast<int64>(Section) * 2 * LaneStride + Lane;
		StoreVector(States, S1[Section]);
		StoreVector(States + LaneStride, S2[Section]);
	}
}

template <int32 NumSections>
void FilterLanesOf(int32 NumFrames, int32 NumLanes, int32 LaneStride, const float* Coefficients, float* State,
	const float* In, int64 InStride, float* Out, int64 OutStride)
{
	int32 Lane = 0;
	for (; Lane + MaxLanes <= NumLanes; Lane += MaxLanes)
	{
		FilterLaneGroup<TVec<MaxLanes>, NumSections>(NumFrames, Lane, LaneStride, Coefficients, State, In, InStride,
			Out, OutStride);
	}
	if constexpr (MaxLanes > 8)
	{
		if (Lane + 8 <= NumLanes)
		{
			FilterLaneGroup<TVec<8>, NumSections>(NumFrames, Lane, LaneStride, Coefficients, State, In, InStride,
				Out, OutStride);
			Lane += 8;
		}
	}
	if constexpr (MaxLanes > 4)
	{
		if (Lane + 4 <= NumLanes)
		{
			FilterLaneGroup<TVec<4>, NumSections>(NumFrames, Lane, LaneStride, Coefficients, State, In, InStride,
				Out, OutStride);
			Lane += 4;
		}
	}
	for (; Lane < NumLanes; ++Lane)
	{
		FilterLaneGroup<float, NumSections>(NumFrames, Lane, LaneStride, Coefficients, State, In, InStride, Out,
			OutStride);
	}
}

void FilterLanes(int32 NumFrames, int32 NumLanes, int32 LaneStride, int32 NumSections, const float* Coefficients,
	float* State, const float* In, int64 InStride, float* Out, int64 OutStride)
{
	switch (NumSections)
	{
	case 1:
		return FilterLanesOf<1>(NumFrames, NumLanes, LaneStride, Coefficients, State, In, InStride, Out, OutStride);
	case 2:
		return FilterLanesOf<2>(NumFrames, NumLanes, LaneStride, Coefficients, State, In, InStride, Out, OutStride);
	case 3:
		return FilterLanesOf<3>(NumFrames, NumLanes, LaneStride, Coefficients, State, In, InStride, Out, OutStride);
	default:
		return;
	}
}

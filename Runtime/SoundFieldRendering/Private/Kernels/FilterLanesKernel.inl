// Cascades of filter sections run side by side: lane j of every frame through its own sections
// (the near-field filters of a soundfield's channels, the air and near-field filters of many
// sources). Vectorised across lanes, frame after frame; each lane's arithmetic is that of the
// plain loop, in single precision, nothing fused:
//   y = b0·x + s1;  s1 ← (b1·x − a1·y) + s2;  s2 ← b2·x − a2·y;  x ← y for the next section.

// Lanes Lane … Lane + NumGroups · width − 1 of V (a vector type, or float for one lane) through
// NumSections. Groups side by side give the recursion of one group, whose every frame waits on
// the frame before, another's work to overlap with.
template <typename V, int32 NumSections, int32 NumGroups>
SFR_KERNEL_INLINE void FilterLaneGroup(int32 NumFrames, int32 Lane, int32 LaneStride, const float* Coefficients,
	float* State, const float* In, int64 InStride, float* Out, int64 OutStride)
{
	constexpr int32 Width = sizeof(V) / sizeof(float);
	V B0[NumGroups][NumSections], B1[NumGroups][NumSections], B2[NumGroups][NumSections], A1[NumGroups][NumSections],
		A2[NumGroups][NumSections];
	V S1[NumGroups][NumSections], S2[NumGroups][NumSections];
#pragma GCC unroll 4
	for (int32 Group = 0; Group < NumGroups; ++Group)
	{
#pragma GCC unroll 4
		for (int32 Section = 0; Section < NumSections; ++Section)
		{
			const float* Row = Coefficients + static_cast<int64>(Section) * 5 * LaneStride + Lane + Group * Width;
			B0[Group][Section] = LoadVector<V>(Row);
			B1[Group][Section] = LoadVector<V>(Row + LaneStride);
			B2[Group][Section] = LoadVector<V>(Row + 2 * LaneStride);
			A1[Group][Section] = LoadVector<V>(Row + 3 * LaneStride);
			A2[Group][Section] = LoadVector<V>(Row + 4 * LaneStride);
			const float* States = State + static_cast<int64>(Section) * 2 * LaneStride + Lane + Group * Width;
			S1[Group][Section] = LoadVector<V>(States);
			S2[Group][Section] = LoadVector<V>(States + LaneStride);
		}
	}
	for (int32 Frame = 0; Frame < NumFrames; ++Frame)
	{
#pragma GCC unroll 4
		for (int32 Group = 0; Group < NumGroups; ++Group)
		{
			V X = LoadVector<V>(In + Frame * InStride + Lane + Group * Width);
#pragma GCC unroll 4
			for (int32 Section = 0; Section < NumSections; ++Section)
			{
				const V Y = B0[Group][Section] * X + S1[Group][Section];
				S1[Group][Section] = (B1[Group][Section] * X - A1[Group][Section] * Y) + S2[Group][Section];
				S2[Group][Section] = B2[Group][Section] * X - A2[Group][Section] * Y;
				X = Y;
			}
			StoreVector(Out + Frame * OutStride + Lane + Group * Width, X);
		}
	}
#pragma GCC unroll 4
	for (int32 Group = 0; Group < NumGroups; ++Group)
	{
#pragma GCC unroll 4
		for (int32 Section = 0; Section < NumSections; ++Section)
		{
			float* States = State + static_cast<int64>(Section) * 2 * LaneStride + Lane + Group * Width;
			StoreVector(States, S1[Group][Section]);
			StoreVector(States + LaneStride, S2[Group][Section]);
		}
	}
}

// Groups of widest vectors taken side by side.
constexpr int32 FilterGroupsAtOnce = 2;

template <int32 NumSections>
void FilterLanesOf(int32 NumFrames, int32 NumLanes, int32 LaneStride, const float* Coefficients, float* State,
	const float* In, int64 InStride, float* Out, int64 OutStride)
{
	int32 Lane = 0;
	for (; Lane + FilterGroupsAtOnce * MaxLanes <= NumLanes; Lane += FilterGroupsAtOnce * MaxLanes)
	{
		FilterLaneGroup<TVec<MaxLanes>, NumSections, FilterGroupsAtOnce>(NumFrames, Lane, LaneStride, Coefficients,
			State, In, InStride, Out, OutStride);
	}
	for (; Lane + MaxLanes <= NumLanes; Lane += MaxLanes)
	{
		FilterLaneGroup<TVec<MaxLanes>, NumSections, 1>(NumFrames, Lane, LaneStride, Coefficients, State, In, InStride,
			Out, OutStride);
	}
	if constexpr (MaxLanes > 8)
	{
		if (Lane + 8 <= NumLanes)
		{
			FilterLaneGroup<TVec<8>, NumSections, 1>(NumFrames, Lane, LaneStride, Coefficients, State, In, InStride,
				Out, OutStride);
			Lane += 8;
		}
	}
	if constexpr (MaxLanes > 4)
	{
		if (Lane + 4 <= NumLanes)
		{
			FilterLaneGroup<TVec<4>, NumSections, 1>(NumFrames, Lane, LaneStride, Coefficients, State, In, InStride,
				Out, OutStride);
			Lane += 4;
		}
	}
	for (; Lane < NumLanes; ++Lane)
	{
		FilterLaneGroup<float, NumSections, 1>(NumFrames, Lane, LaneStride, Coefficients, State, In, InStride, Out,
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

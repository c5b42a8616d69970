/*
 * Builds a decoder matrix by having the renderer's WriteSpeakerGainRow write one row per layout
 * speaker for a listener facing ahead, then widening each row to double.
 */
#include "DesignMethods.h"
#include "RealHarmonics.h"

#include "AmbisonicsFormat.h"

#include <cmath>

namespace DecoderDesign
{
	Eigen::MatrixXd DesignModuleRows(int Order, const std::vector<FDesignSpeaker>& Speakers)
	{
		const int NumRows = static_cast<int>(Speakers.size());
		const int NumChannels = NumAmbiChannels(Order);
		Eigen::MatrixXd Gains = Eigen::MatrixXd::Zero(NumRows, NumChannels);
		// The unturned listener's angles: azimuth 0 and the polar angle acos(0) of the forward
		// vector, in double; the rows then are the direct decode's.
		const FAmbixRadians Listener{0.0, std::acos(0.0)};
		// The count includes the rows left at zero below: four speakers give a scale of 0.5.
		const float RowScale = std::sqrt(1.0f / static_cast<float>(NumRows));
		float Row[MaxAmbiChannels];
		for (int Index = 0; Index < NumRows; ++Index)
		{
			const FDesignSpeaker& Speaker = Speakers[Index];
			// A skipped speaker keeps its zero row, so row indices still match the layout.
			if (Speaker.Channel == SoundFieldRendering::FrontCentreChannelId
				|| Speaker.Channel == SoundFieldRendering::LowFrequencyChannelId)
			{
				continue;
			}
			const FSpeakerPositionInfo Position{
				Speaker.Channel, static_cast<float>(Speaker.Azimuth), static_cast<float>(Speaker.Elevation), 1.0f};
			SoundFieldRendering::WriteSpeakerGainRow(Listener, Position, Order, RowScale, NumChannels, Row);
			for (int Channel = 0; Channel < NumChannels; ++Channel)
			{
				Gains(Index, Channel) = Row[Channel];
			}
		}
		return Gains;
	}
}

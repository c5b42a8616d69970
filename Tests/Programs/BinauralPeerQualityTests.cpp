// The binaural library's default design against the peer the program measures it beside.
#include "BinauralFilterDesign.h"
#include "BinauralPeer.h"
#include "BinauralQuality.h"

#include <gtest/gtest.h>

namespace
{
	// Every 5th of the 710 directions: 142 of them.
	constexpr int32 Stride = 5;

	TEST(BinauralQuality, TheDefaultDesignBeatsThePeerOnTheSpectrumAtItsOrders)
	{
		FHrtfSet Kemar;
		std::string Error;
		ASSERT_TRUE(LoadSofaHrtfSet(DefaultSofaPath, 48000, Kemar, Error)) << Error;
		for (const int32 Order : {1, 3})
		{
			const FPointSourceRenderer Peer = MakePeerPointSourceRenderer(Kemar, Order, DefaultSofaPath, Error);
			ASSERT_TRUE(Peer) << Error;
			const double PeerSpectrum = MeasureBinauralErrors(Kemar, Peer, Stride).SpectrumDb;
			FBinauralDesignOptions Options;
			Options.Order = Order;
			FBinauralFilters Filters;
			ASSERT_TRUE(DesignBinauralFilters(Kemar, Options, Filters, Error)) << Error;
			const double Spectrum
				= MeasureBinauralErrors(Kemar, MakeDecoderPointSourceRenderer(Kemar, Filters), Stride).SpectrumDb;
			EXPECT_LT(Spectrum, PeerSpectrum) << Order;
		}
	}
}

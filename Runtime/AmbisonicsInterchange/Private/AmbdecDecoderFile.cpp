/*
 * Turns the text of an AmbDec decoder preset into one gain matrix per frequency band, a row for
 * each speaker and a column for each ACN channel, to be applied to an SN3D signal. One pass over
 * the lines fills the settings and keeps the rows of up to three matrices as written, their order
 * gains apart. The matrices are checked and multiplied out only after the last line, once bands,
 * speakers and scale are known, so settings may come in any order, except that the channels must
 * be known before the first matrix row. A problem in the text ends the parse with an
 * FInterchangeError.
 */
#include "AmbdecDecoderFile.h"

#include "AmbdecLineTokens.h"
#include "AmbisonicsFormat.h"
#include "InterchangeError.h"
#include "MessageQuoting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace
{
	constexpr int32 MaxOrder = SoundFieldRendering::MaxAmbisonicOrder;

	// The ACN channel of each Furse-Malham channel W X Y Z R S T U V K L M N O P Q.
	constexpr int32 FuMaToAcn[16] = {0, 3, 1, 2, 6, 7, 5, 8, 4, 12, 13, 11, 14, 10, 15, 9};

	using SoundFieldRendering::DegreeOfChannel;

	// The whole token must be a finite number: "1.5x", "nan" and an empty token fail. OutValue is
	// overwritten even then.
	bool ParseNumber(const std::string& Token, double& OutValue)
	{
		char* End = nullptr;
		OutValue = std::strtod(Token.c_str(), &End);
		return End != Token.c_str() && *End == '\0' && std::isfinite(OutValue);
	}

	// One matrix section as written, before order gains, scale and band gain are applied. The
	// columns of Rows follow Decoder.Channels, not ACN numbers.
	struct FMatrixText
	{
		std::vector<double> OrderGains;
		std::vector<std::vector<double>> Rows;
		// Stays 0 when the section is never closed; Fail then names no line.
		int EndLine = 0;
		bool bSeen = false;
	};

	class FReader
	{
	public:
		FReader(const std::string& InSourceName) : SourceName(InSourceName) {}

		// A Line of 0 means the problem belongs to the whole file, such as a missing key.
		[[noreturn]] void Fail(int Line, const std::string& What) const
		{
			throw FInterchangeError("decoder file " + QuoteName(SourceName) + (Line > 0 ? " line " + std::to_string(Line) : "")
				+ ": " + What);
		}

		double Number(int Line, const std::string& Token) const
		{
			double Value = 0.0;
			if (!ParseNumber(Token, Value))
			{
				Fail(Line, QuoteForMessage(Token) + " is not a number");
			}
			return Value;
		}

		// Parsing as a double lets "3.0" pass for 3 while "2.5" fails. The range test comes before
		// the cast, so the value fits an int32.
		int32 Count(int Line, const std::string& Token, int32 Lowest, int32 Highest) const
		{
			const double Value = Number(Line, Token);
			if (Value != std::floor(Value) || Value < Lowest || Value > Highest)
			{
				Fail(Line, QuoteForMessage(Token) + " is not a whole number from " + std::to_string(Lowest) + " to "
					+ std::to_string(Highest));
			}
			return static_cast<int32>(Value);
		}

		bool Switch(int Line, const std::string& Token) const
		{
			if (Token != "on" && Token != "off")
			{
				Fail(Line, "expected on or off, not " + QuoteForMessage(Token));
			}
			return Token == "on";
		}

		std::string SourceName;
	};

	// The ACN channels of a mask, in column order; Line for the report.
	std::vector<int32> ChannelsOfMask(const FReader& Reader, int Line, const std::string& Token, int32& OutOrder)
	{
		// Sixteen hex digits fill 64 bits, so strtoull cannot overflow. The character test also
		// keeps out a sign or an "0x", which strtoull would accept. A malformed token becomes mask
		// 0 and gets the same report as an empty mask.
		const bool bHex = !Token.empty() && Token.size() <= 16 && Token.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
		const unsigned long long Mask = bHex ? std::strtoull(Token.c_str(), nullptr, 16) : 0;
		if (Mask == 0)
		{
			Reader.Fail(Line, "channel mask " + QuoteForMessage(Token) + " names no channel");
		}
		std::vector<int32> Channels;
		// Bit n stands for ACN channel n: mask 1ef gives channels 0 to 3 and 5 to 8, eight columns
		// of order 2 without channel 4.
		for (int32 Channel = 0; Channel < 64; ++Channel)
		{
			if ((Mask >> Channel) & 1ull)
			{
				if (DegreeOfChannel(Channel) > MaxOrder)
				{
					Reader.Fail(Line, "channel mask " + QuoteForMessage(Token)
						+ " has channels past order 5, which this library cannot map");
				}
				Channels.push_back(Channel);
				// Degrees do not fall as ACN numbers rise, so the last channel found leaves the
				// highest degree here.
				OutOrder = DegreeOfChannel(Channel);
			}
		}
		return Channels;
	}

	// The mixed-order set of versions 1 and 2 in Furse-Malham order: the sectoral channels
	// (|m| = degree) up to the horizontal order, the others up to the vertical order.
	std::vector<int32> ChannelsOfOrders(int32 HorizontalOrder, int32 VerticalOrder)
	{
		std::vector<int32> Channels;
		for (const int32 Acn : FuMaToAcn)
		{
			const int32 Degree = DegreeOfChannel(Acn);
			// The sectoral channels are the first and last of a degree, 4 and 8 for degree 2.
			// Horizontal order 2 with vertical order 1 gives the columns 0, 3, 1, 2, 8, 4.
			const bool bSectoral = Acn == Degree * Degree || Acn == Degree * Degree + 2 * Degree;
			if (Degree <= (bSectoral ? HorizontalOrder : VerticalOrder))
			{
				Channels.push_back(Acn);
			}
		}
		return Channels;
	}
}

FAmbdecDecoder ParseAmbdecDecoderText(const std::string& Text, const std::string& SourceName)
{
	const FReader Reader(SourceName);
	FAmbdecDecoder Decoder;
	int32 NumBands = 0;
	// −1 marks an order not yet given, since 0 is a valid one.
	int32 HorizontalOrder = -1;
	int32 VerticalOrder = -1;
	int MaskLine = 0;
	bool bSawScale = false;
	FMatrixText Matrices[3]; // /matrix/, /lfmatrix/, /hfmatrix/
	FMatrixText* Current = nullptr;
	bool bInOtherSection = false;
	// Run at each row and again after the last line, because the scale may come after the channels
	// or even after the rows.
	const auto CheckFuMaOrder = [&]() {
		if (Decoder.CoefficientScale == EAmbisonicConvention::FuMa && Decoder.Order > 3)
		{
			Reader.Fail(MaskLine, "FuMa gains stop at order 3; the channels reach order " + std::to_string(Decoder.Order));
		}
	};
	std::istringstream Lines(Text);
	std::string Line;
	int LineNumber = 1;
	for (; std::getline(Lines, Line); ++LineNumber)
	{
		const std::vector<std::string> Tokens = AmbdecLineTokens(Line);
		if (Tokens.empty())
		{
			continue;
		}
		const std::string& Key = Tokens[0];
		// Called only by keys that need a value, so an unknown key without one is passed over.
		const auto Value = [&]() -> const std::string& {
			if (Tokens.size() < 2)
			{
				Reader.Fail(LineNumber, QuoteForMessage(Key) + " has no value");
			}
			return Tokens[1];
		};
		// Lines inside a section never reach the key tests below; those of a section other than
		// the matrices are skipped up to its "/}".
		if (Current != nullptr || bInOtherSection)
		{
			if (Key == "/}")
			{
				if (Current != nullptr)
				{
					Current->EndLine = LineNumber;
				}
				Current = nullptr;
				bInOtherSection = false;
			}
			else if (Current != nullptr && Key == "order_gain")
			{
				for (size_t Index = 1; Index < Tokens.size(); ++Index)
				{
					Current->OrderGains.push_back(Reader.Number(LineNumber, Tokens[Index]));
				}
			}
			else if (Current != nullptr && Key == "add_row")
			{
				if (Decoder.Channels.empty())
				{
					Reader.Fail(LineNumber, "a matrix row before the channel mask or orders");
				}
				CheckFuMaOrder();
				if (Tokens.size() - 1 != Decoder.Channels.size())
				{
					Reader.Fail(LineNumber, "the row has " + std::to_string(Tokens.size() - 1) + " gains; the channels ask for "
						+ std::to_string(Decoder.Channels.size()));
				}
				std::vector<double> Row;
				for (size_t Index = 1; Index < Tokens.size(); ++Index)
				{
					Row.push_back(Reader.Number(LineNumber, Tokens[Index]));
				}
				Current->Rows.push_back(std::move(Row));
			}
			else if (Current != nullptr)
			{
				Reader.Fail(LineNumber, "expected order_gain, add_row or /}, not " + QuoteForMessage(Key));
			}
			continue;
		}
		if (Key == "/matrix/{" || Key == "/lfmatrix/{" || Key == "/hfmatrix/{")
		{
			Current = &Matrices[Key == "/matrix/{" ? 0 : Key == "/lfmatrix/{" ? 1 : 2];
			Current->bSeen = true;
		}
		else if (Key.size() > 2 && Key.substr(Key.size() - 2) == "/{")
		{
			// The length test above keeps Key.size() - 2 from wrapping round for a one-letter key.
			bInOtherSection = true;
		}
		else if (Key == "/dec/chan_mask")
		{
			// A mask replaces channels derived from the two orders; orders that follow a mask do
			// not replace it.
			Decoder.Channels = ChannelsOfMask(Reader, LineNumber, Value(), Decoder.Order);
			MaskLine = LineNumber;
		}
		else if (Key == "/dec/hor_order")
		{
			HorizontalOrder = Reader.Count(LineNumber, Value(), 0, 3);
		}
		else if (Key == "/dec/ver_order")
		{
			VerticalOrder = Reader.Count(LineNumber, Value(), 0, 3);
		}
		else if (Key == "/dec/freq_bands")
		{
			NumBands = Reader.Count(LineNumber, Value(), 1, 2);
		}
		else if (Key == "/dec/speakers")
		{
			Decoder.NumSpeakers = Reader.Count(LineNumber, Value(), 1, 1024);
		}
		else if (Key == "/dec/coeff_scale")
		{
			const std::string& Scale = Value();
			bSawScale = true;
			if (Scale == "n3d" || Scale == "sn3d" || Scale == "fuma" || Scale == "fmset")
			{
				Decoder.CoefficientScale = Scale == "n3d" ? EAmbisonicConvention::N3D
					: Scale == "sn3d"					   ? EAmbisonicConvention::AmbiX
														   : EAmbisonicConvention::FuMa;
			}
			else
			{
				Reader.Fail(LineNumber, "unknown coefficient scale " + QuoteForMessage(Scale) + " (n3d, sn3d, fuma)");
			}
		}
		else if (Key == "/opt/xover_freq")
		{
			Decoder.CrossoverHz = Reader.Number(LineNumber, Value());
			if (Decoder.CrossoverHz <= 0.0)
			{
				Reader.Fail(LineNumber, "the crossover must be above 0 Hz");
			}
		}
		else if (Key == "/opt/xover_ratio")
		{
			Decoder.HighBandRatioDb = Reader.Number(LineNumber, Value());
		}
		else if (Key == "/opt/delay_comp")
		{
			Decoder.bDelayCompensation = Reader.Switch(LineNumber, Value());
		}
		else if (Key == "/opt/level_comp")
		{
			Decoder.bLevelCompensation = Reader.Switch(LineNumber, Value());
		}
		// Tested after each line outside a section, so the two orders may come in either sequence.
		if (Decoder.Channels.empty() && HorizontalOrder >= 0 && VerticalOrder >= 0)
		{
			Decoder.Channels = ChannelsOfOrders(HorizontalOrder, VerticalOrder);
			Decoder.Order = std::max(HorizontalOrder, VerticalOrder);
			MaskLine = LineNumber;
		}
	}
	if (Decoder.Channels.empty())
	{
		Reader.Fail(0, "no /dec/chan_mask, nor /dec/hor_order and /dec/ver_order");
	}
	if (NumBands == 0 || Decoder.NumSpeakers == 0 || !bSawScale)
	{
		Reader.Fail(0, NumBands == 0 ? "no /dec/freq_bands" : Decoder.NumSpeakers == 0 ? "no /dec/speakers" : "no /dec/coeff_scale");
	}
	CheckFuMaOrder();
	if (NumBands == 2 && Decoder.CrossoverHz == 0.0)
	{
		Reader.Fail(0, "two bands and no /opt/xover_freq");
	}

	// SN3D signal × Factor[acn] is the signal the file's gains act on.
	const FChannelMatrix FromAmbiX = MakeConversionFromAmbiX(Decoder.CoefficientScale, Decoder.Order);
	const int32 NumChannels = Decoder.GetNumAmbiChannels();
	std::vector<double> Factor(static_cast<size_t>(NumChannels), 0.0);
	for (int32 Output = 0; Output < FromAmbiX.NumOutputs; ++Output)
	{
		for (int32 Input = 0; Input < FromAmbiX.NumInputs; ++Input)
		{
			// Each input feeds exactly one output, so the sum over a column is its single gain: √3
			// for ACN 1 in N3D, 1/√2 for ACN 0 in FuMa.
			Factor[static_cast<size_t>(Input)] += FromAmbiX.At(Output, Input);
		}
	}
	// Decibels to amplitude: 20 dB gives 10, 0 dB gives 1. An overflow to infinity is caught by
	// the finite test on each gain.
	const double HighBandGain = std::pow(10.0, Decoder.HighBandRatioDb / 20.0);
	// One band reads /matrix/ alone, two read /lfmatrix/ and then /hfmatrix/; a matrix the band
	// count does not call for is not checked.
	const int FirstMatrix = NumBands == 1 ? 0 : 1;
	for (int Band = FirstMatrix; Band < FirstMatrix + NumBands; ++Band)
	{
		const FMatrixText& Matrix = Matrices[Band];
		const char* Name = Band == 0 ? "/matrix/" : Band == 1 ? "/lfmatrix/" : "/hfmatrix/";
		if (!Matrix.bSeen)
		{
			Reader.Fail(0, std::to_string(NumBands) + " band" + (NumBands == 1 ? "" : "s") + " and no " + Name + " matrix");
		}
		if (static_cast<int32>(Matrix.Rows.size()) != Decoder.NumSpeakers)
		{
			Reader.Fail(Matrix.EndLine, std::string(Name) + " has " + std::to_string(Matrix.Rows.size()) + " rows for "
				+ std::to_string(Decoder.NumSpeakers) + " speakers");
		}
		// Gains are indexed by degree, so order 3 needs four; further ones are ignored.
		if (static_cast<int32>(Matrix.OrderGains.size()) < Decoder.Order + 1)
		{
			Reader.Fail(Matrix.EndLine, std::string(Name) + " has " + std::to_string(Matrix.OrderGains.size())
				+ " order gains for order " + std::to_string(Decoder.Order));
		}
		// Channels that the file leaves out keep gain 0.
		std::vector<double> Gains(static_cast<size_t>(Decoder.NumSpeakers * NumChannels), 0.0);
		for (int32 Row = 0; Row < Decoder.NumSpeakers; ++Row)
		{
			for (size_t Column = 0; Column < Decoder.Channels.size(); ++Column)
			{
				const int32 Channel = Decoder.Channels[Column];
				// In N3D, a row gain of 0.5 with order gain 0.8 on a degree 1 channel becomes 0.5
				// × 0.8 × √3 ≈ 0.693.
				const double Gain = Matrix.Rows[static_cast<size_t>(Row)][Column]
					* Matrix.OrderGains[static_cast<size_t>(DegreeOfChannel(Channel))] * Factor[static_cast<size_t>(Channel)]
					* (Band == 2 ? HighBandGain : 1.0);
				// Every number read was finite, but their product can still overflow.
				if (!std::isfinite(Gain))
				{
					Reader.Fail(Matrix.EndLine, std::string(Name) + " has gains too large for a number (with its order gains"
						+ (Band == 2 ? " and the crossover ratio)" : ")"));
				}
				Gains[static_cast<size_t>(Row * NumChannels + Channel)] = Gain;
			}
		}
		Decoder.Bands.push_back(std::move(Gains));
	}
	return Decoder;
}

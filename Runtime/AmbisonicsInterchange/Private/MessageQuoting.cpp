#include "MessageQuoting.h"

std::string QuoteForMessage(std::string_view Text, std::string_view Quote, std::size_t MaxBytes)
{
	if (Text.size() <= MaxBytes)
	{
		return std::string(Quote) + std::string(Text) + std::string(Quote);
	}
	// Back to the start of a UTF-8 character: continuation bytes are 10xxxxxx.
	std::size_t Cut = MaxBytes;
	while (Cut > 0 && (static_cast<unsigned char>(Text[Cut]) & 0xC0) == 0x80)
	{
		--Cut;
	}
	return std::string(Quote) + std::string(Text.substr(0, Cut)) + "…" + std::string(Quote) + " ("
		+ std::to_string(Text.size()) + " bytes)";
}

std::string QuoteName(std::string_view Name)
{
	return QuoteForMessage(Name, "'", MaxQuotedNameBytes);
}

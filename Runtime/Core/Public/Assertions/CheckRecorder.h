// Observing failed checks, for tests and tools.
#pragma once

#include "CoreTypes.h"

#include <string>
#include <vector>

struct FCheckReport
{
	std::string Expression; // the condition text, e.g. "OutGains"
	std::string File;       // relative to the source tree, e.g. "Runtime/SoundFieldRendering/Private/..."
	int Line = 0;
	std::string Message;    // empty, or the formatted message
};

// While alive, records every failed check reported on the thread that created it, instead of
// printing it. Recorders nest: the innermost one receives the reports. Destroy on the thread
// that created it.
class CORE_API FScopedCheckRecorder
{
public:
	FScopedCheckRecorder();
	~FScopedCheckRecorder();
	FScopedCheckRecorder(const FScopedCheckRecorder&) = delete;
	FScopedCheckRecorder& operator=(const FScopedCheckRecorder&) = delete;

	const std::vector<FCheckReport>& GetReports() const { return Reports; }
	// Number of reports whose condition text equals Expression exactly.
	int Count(const std::string& Expression) const;
	bool IsEmpty() const { return Reports.empty(); }
	void Clear() { Reports.clear(); }

private:
	friend struct FDebug;
	std::vector<FCheckReport> Reports;
	FScopedCheckRecorder* Outer;
};

// The formats in which the command line writes what the search finds for a pair: the window's
// texts, CSV with one line per proposal, or a JSON array of one object per proposal. A writer
// appends to a text that the caller writes out once per pair.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vq::cli {

enum class Format { Text, Csv, Json };

class ResultWriter {
public:
    virtual ~ResultWriter() = default;
    // What comes before the first pair's results (the CSV header).
    virtual void Start(std::string& /*text*/) {}
    // Appends what the search for one pair finds. A fault propagates; what was appended stays.
    virtual void Search(double CpuFreqValue, double BaudrateValue, std::string& text) = 0;
    // What closes the document after the last pair.
    virtual void Finish(std::string& /*text*/) {}
};

std::unique_ptr<ResultWriter> MakeResultWriter(Format format);

} // namespace vq::cli

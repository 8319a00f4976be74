// cli/ConsoleHost.h: the conversion run's host on a terminal: progress on standard error and,
// with --check, the listing of the records that need a look.
#pragma once

#include <cstdint>
#include <string_view>

#include "conversion/ConversionRun.h"

// Which records --check lists.
enum class CheckListing {
    None,         // converting: no listing
    NeedsALook,   // record lines left unchanged, and records that end before they start
    EveryChange,  // those, and every other record that would change
};

class ConsoleHost : public ConversionHost {
  public:
    ConsoleHost(bool showProgress, CheckListing listing)
        : m_showProgress(showProgress), m_listing(listing) {}

    void SetProgressRange(std::int64_t totalLines) override { m_totalLines = totalLines; }
    void SetProgress(std::int64_t linesWritten) override;
    // Ends the progress line, if one is shown, so what follows starts on a line of its own.
    void EndProgressLine();
    bool WantsRecordLines() const override { return m_listing != CheckListing::None; }
    void OnRecordLine(std::int64_t lineNumber, std::string_view line,
                      const RecordScan& scan) override;

    // The records listed because they need a look, whether or not --all lists more (--check).
    std::int64_t RecordsForALook() const { return m_recordsForALook; }

  private:
    bool m_showProgress;
    CheckListing m_listing;
    bool m_progressShown = false;
    std::int64_t m_totalLines = -1;
    std::int64_t m_recordsForALook = 0;
};

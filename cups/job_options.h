#pragma once

#include <cups/cups.h>

namespace print {

// The options a card job is submitted with, as libcups takes them.
//
// The numbers land on pre-printed card stock, so every option that decides where they land, or
// on which sheet, is fixed by the job itself: A4, no scaling, one page a sheet, portrait, not
// mirrored, one-sided, no banner sheets, one copy, every page. A queue applies its own defaults
// to whatever a job leaves unsaid, and cups-filters' pdftopdf acts on them.
//
// Every other option of the destination (the user's lpoptions and the queue's defaults that
// libcups reports with it) goes along unchanged, as `lp` sends them: the input tray, the print
// quality, a priority; but not the program's own options, such as its position correction. Where
// the destination names one of the fixed options, or an older name that says the same thing
// (PageSize, Duplex, landscape, ...), the fixed value wins.
class JobOptions {
public:
    explicit JobOptions(const cups_dest_t& destination);
    JobOptions(const JobOptions&) = delete;
    JobOptions& operator=(const JobOptions&) = delete;
    ~JobOptions();

    int count() const { return numOptions; }
    cups_option_t* options() const { return list; }

private:
    int numOptions = 0;
    cups_option_t* list = nullptr;
};

} // namespace print

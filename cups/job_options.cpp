#include "cups/job_options.h"

#include "layout/correction.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <strings.h>

namespace print {

namespace {

struct Option {
    const char* name;
    const char* value;
};

// The IPP attributes and the cups-filters options that fix the layout of a card job.
constexpr std::array fixedLayout{
    Option{"media", "iso_a4_210x297mm"},
    // Scaling: IPP's print-scaling, and the older options that pdftopdf and pdftops still read.
    Option{"print-scaling", "none"},
    Option{"fit-to-page", "false"},
    Option{"fitplot", "false"},
    Option{"fill", "false"},
    Option{"crop-to-fit", "false"},
    Option{"natural-scaling", "100"},
    // One page a sheet, upright and readable.
    Option{"number-up", "1"},
    Option{"booklet", "off"},
    Option{"page-border", "none"},
    Option{"orientation-requested", "3"},
    Option{"mirror", "false"},
    // Each page on the front of a sheet of its own, and no other sheet.
    Option{"sides", "one-sided"},
    Option{"job-sheets", "none,none"},
    Option{"copies", "1"},
    Option{"page-set", "all"},
};

// Other names under which an option of the destination would override the fixed layout: PPD
// options and the older cups-filters spellings. Among them every name the PPD world gives
// duplex printing (libcups maps `sides` onto the first of Duplex, EFDuplex, EFDuplexing,
// KD03Duplex and JCLDuplex that a PPD has, and any of them set by name would win over it), and
// the manual duplex of cups-filters' PDF printers. A job that carries none of them leaves the
// fixed values alone.
constexpr std::array<std::string_view, 16> overridingAliases{
    "PageSize",    "PageRegion",  "media-col", "media-size",   "MediaSize", "page-size",
    "landscape",   "MirrorPrint", "scaling",   "page-ranges",  "Duplex",    "EFDuplex",
    "EFDuplexing", "KD03Duplex",  "JCLDuplex", "manualduplex",
};

// The program's own options are settings for the program, and never go to the scheduler.
bool isOwn(const char* name) {
    return strncasecmp(name, ownOptionPrefix.data(), ownOptionPrefix.size()) == 0;
}

bool isFixedOrAlias(const char* name) {
    const auto same = [name](std::string_view other) {
        return other.size() == std::char_traits<char>::length(name) &&
               strncasecmp(name, other.data(), other.size()) == 0;
    };
    return std::any_of(fixedLayout.begin(), fixedLayout.end(),
                       [&](const Option& option) { return same(option.name); }) ||
           std::any_of(overridingAliases.begin(), overridingAliases.end(), same);
}

} // namespace

JobOptions::JobOptions(const cups_dest_t& destination) {
    for (int index = 0; index < destination.num_options; ++index) {
        const cups_option_t& option = destination.options[index];
        if (!isOwn(option.name) && !isFixedOrAlias(option.name)) {
            numOptions = cupsAddOption(option.name, option.value, numOptions, &list);
        }
    }
    for (const Option& option : fixedLayout) {
        numOptions = cupsAddOption(option.name, option.value, numOptions, &list);
    }
}

JobOptions::~JobOptions() {
    cupsFreeOptions(numOptions, list);
}

} // namespace print

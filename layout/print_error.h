#pragma once

#include <stdexcept>

namespace print {

// A print-surface operation that failed: no printer, a refused job, an unwritable file.
class PrintError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace print
